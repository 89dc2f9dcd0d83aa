// The time service exchange on its own thread: what the caller gets back, and that a caller never waits past
// the time-out however slow the service is, also with several requests at once. Built with only the streams, so
// that the ThreadSanitizer build covers it cheaply. The time-outs of services that answer are far longer than
// an answer takes on a busy machine; the bounds on how long a caller waits are far below the time a silent
// service holds a connection before it gives up (nettest::SERVER_PATIENCE_MS), which a caller held by the
// service would wait.

#include <ServerTimeRequest.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <streams/NetTestServers.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::CannedServer;
using nettest::SERVER_PATIENCE_MS;

std::string url(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port) + "/time"; }

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// The body, or the message of the failure; and how long the caller waited, in milliseconds.
struct Outcome {
  std::string text;
  bool answered = false;
  long long ms = 0;
};

// A time-out's message: the caller's own; or, when a busy machine woke the caller only after the exchange's
// thread had given up on the reply header (it waits a little longer than the caller), that thread's.
bool timedOut(const Outcome& o, const std::string& address, int timeoutMs) {
  return o.text == "Time service " + address + " did not answer within " + std::to_string(timeoutMs) + " ms" ||
         (o.text.rfind("HTTP reply header from 127.0.0.1 took longer than ", 0) == 0 && o.ms > timeoutMs);
}

Outcome fetch(const std::string& address, int timeoutMs) {
  Outcome o;
  const auto start = std::chrono::steady_clock::now();
  try {
    o.text = ServerTimeRequest::fetch(address.c_str(), timeoutMs).c_str();
    o.answered = true;
  } catch (const lang::Exception& e) {
    o.text = message(e);
  }
  o.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return o;
}

TEST(ServerTimeExchange, TheBodyOfTheDeclaredLength) {
  CannedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nyear=2013 and more", 3}});
  const Outcome o = fetch(url(server.port()), 5000);
  EXPECT_TRUE(o.answered) << o.text;
  EXPECT_EQ(o.text, "year=2013");
}

TEST(ServerTimeExchange, RefusalsComeBackAsMessages) {
  const struct {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\nyear=2013", "sent no Content-Length"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4097\r\n\r\n", "sent a body of 4097 bytes, more than 4096"},
      // A length past the largest int counts as none.
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", "sent no Content-Length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    CannedServer server({{c.bytes}});
    const Outcome o = fetch(url(server.port()), 5000);
    EXPECT_FALSE(o.answered);
    // The refusal itself, not a time-out.
    EXPECT_NE(o.text.find(c.message), std::string::npos) << o.text;
  }
}

TEST(ServerTimeExchange, TheCallerWaitsNoLongerThanTheTimeOut) {
  for (int timeoutMs : {50, 250}) {
    SCOPED_TRACE(timeoutMs);
    CannedServer server({{"", 0, true}});
    const std::string address = url(server.port());
    const Outcome o = fetch(address, timeoutMs);
    EXPECT_FALSE(o.answered);
    EXPECT_TRUE(timedOut(o, address, timeoutMs)) << o.text;
    EXPECT_GE(o.ms, timeoutMs - 5);
    EXPECT_LT(o.ms, SERVER_PATIENCE_MS / 2) << "held until the service gave up";
    // The exchange's thread lets the silent service go soon after: it closes the connection before the service
    // gives up waiting.
    EXPECT_EQ(server.heldUntilClientClosed(), std::vector<bool>{true});
  }
}

TEST(ServerTimeExchange, SeveralRequestsAtOnceShareNothing) {
  // Two answering services and two silent ones, asked from four threads at the same time.
  CannedServer answering1({{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nyear=1"}});
  CannedServer answering2({{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nyear=2"}});
  CannedServer silent1({{"", 0, true}});
  CannedServer silent2({{"", 0, true}});
  const std::vector<std::string> urls = {url(answering1.port()), url(silent1.port()), url(answering2.port()),
                                         url(silent2.port())};
  // The silent services are given up on at their short time-out, while the others answer.
  const std::vector<int> timeoutsMs = {5000, 300, 5000, 300};
  std::vector<Outcome> outcomes(urls.size());
  std::vector<std::thread> callers;
  for (size_t i = 0; i < urls.size(); ++i)
    callers.emplace_back([&, i] { outcomes[i] = fetch(urls[i], timeoutsMs[i]); });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(outcomes[0].text, "year=1");
  EXPECT_EQ(outcomes[2].text, "year=2");
  for (size_t i : {size_t(1), size_t(3)}) {
    EXPECT_FALSE(outcomes[i].answered);
    EXPECT_TRUE(timedOut(outcomes[i], urls[i], 300)) << outcomes[i].text;
    EXPECT_LT(outcomes[i].ms, SERVER_PATIENCE_MS / 2);
  }
}

}  // namespace
