#include <ServerTimeRequest.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Throwable.h>
#include <lang/throwError.h>
#include <net/HttpFileInputStream.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the exchange's thread hands over; shared, so that a thread the caller stopped waiting for still has it.
struct Exchange {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool answered = false;
  std::string body;
  std::string error;
};

// How much longer than its caller the exchange's thread waits for the reply header, in milliseconds: the caller
// gives up first, and the thread lets a server that never answers go soon after.
const int HEADER_MARGIN_MS = 250;

// The body of the reply to a GET of url, read on the exchange's thread.
std::string readBody(const std::string& url, int timeoutMs) {
  const lang::String address(url.c_str());
  net::HttpFileInputStream in(address, "", timeoutMs + HEADER_MARGIN_MS);
  const int declared = in.available();
  if (declared < 0) {
    lang::throwError(lang::Exception(lang::Format("Time service {0} sent no Content-Length", address)));
  }
  if (declared > ServerTimeRequest::MAX_BODY_BYTES) {
    // The count as text: a number argument would be shown in six significant digits.
    lang::throwError(lang::Exception(lang::Format("Time service {0} sent a body of {1} bytes, more than {2}", address,
                                                  lang::String(std::to_string(declared).c_str()),
                                                  ServerTimeRequest::MAX_BODY_BYTES)));
  }
  std::string body(size_t(declared), '\0');
  int got = 0;
  while (got < declared) {
    const int n = in.read(&body[size_t(got)], declared - got);
    if (n <= 0) break;
    got += n;
  }
  body.resize(size_t(got));
  // The text ends at its first zero byte.
  body.resize(std::strlen(body.c_str()));
  return body;
}

void runExchange(const std::shared_ptr<Exchange>& exchange, const std::string& url, int timeoutMs) {
  std::string body;
  std::string error;
  bool answered = false;
  try {
    body = readBody(url, timeoutMs);
    answered = true;
  } catch (const lang::Throwable& e) {
    error = e.getMessage().format().c_str();
  } catch (const std::exception& e) {
    error = e.what();
  }
  std::lock_guard<std::mutex> lock(exchange->mutex);
  exchange->body = std::move(body);
  exchange->error = std::move(error);
  exchange->answered = answered;
  exchange->done = true;
  exchange->finished.notify_all();
}

}  // namespace

lang::String ServerTimeRequest::fetch(const lang::String& url, int timeoutMs) {
  auto exchange = std::make_shared<Exchange>();
  const std::string address = url.c_str();
  std::thread worker([exchange, address, timeoutMs] { runExchange(exchange, address, timeoutMs); });
  std::unique_lock<std::mutex> lock(exchange->mutex);
  if (!exchange->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return exchange->done; })) {
    lock.unlock();
    worker.detach();
    lang::throwError(
        lang::Exception(lang::Format("Time service {0} did not answer within {1} ms", url, timeoutMs)));
  }
  const bool answered = exchange->answered;
  const std::string body = exchange->body;
  const std::string error = exchange->error;
  lock.unlock();
  worker.join();
  if (!answered) lang::throwError(lang::Exception(lang::Format("{0}", lang::String(error.c_str()))));
  return lang::String(body.c_str());
}

ServerTimeRequest::Time ServerTimeRequest::parse(const lang::String& body) {
  const lang::Array<lang::String> pieces = body.split("&");
  if (pieces.size() % 4 != 0) lang::throwError(lang::Exception(lang::Format("Malformed response")));
  Time time;
  const struct {
    const char* key;
    float Time::*field;
  } fields[] = {{"year", &Time::year},   {"month", &Time::month},     {"day", &Time::day},
                {"hour", &Time::hour},   {"minutes", &Time::minutes}, {"seconds", &Time::seconds}};
  for (const lang::String& piece : pieces) {
    const lang::Array<lang::String> pair = piece.split("=");
    if (pair.size() < 2) continue;
    for (const auto& f : fields) {
      if (pair[0] == f.key) time.*f.field = float(std::strtod(pair[1].c_str(), nullptr));
    }
  }
  return time;
}
