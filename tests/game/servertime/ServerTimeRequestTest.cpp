// The time service exchange on its own thread: what the caller gets back, and that a caller never waits past
// the time-out however slow the service is, also with several requests at once. Built with only the streams, so
// that the ThreadSanitizer build covers it cheaply.

#include <ServerTimeRequest.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <streams/NetTestServers.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using nettest::CannedServer;

std::string url(unsigned short port) { return "http://127.0.0.1:" + std::to_string(port) + "/time"; }

std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// The body, or the message of the failure; and how long the caller waited, in milliseconds.
struct Outcome {
  std::string text;
  bool answered = false;
  long long ms = 0;
};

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
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    CannedServer server({{c.bytes}});
    const Outcome o = fetch(url(server.port()), 5000);
    EXPECT_FALSE(o.answered);
    EXPECT_NE(o.text.find(c.message), std::string::npos) << o.text;
    EXPECT_LT(o.ms, 4000);
  }
}

TEST(ServerTimeExchange, TheCallerWaitsNoLongerThanTheTimeOut) {
  for (int timeoutMs : {50, 250}) {
    SCOPED_TRACE(timeoutMs);
    std::unique_ptr<CannedServer> server(new CannedServer({{"", 0, true}}));
    const std::string address = url(server->port());
    const Outcome o = fetch(address, timeoutMs);
    EXPECT_FALSE(o.answered);
    EXPECT_EQ(o.text, "Time service " + address + " did not answer within " + std::to_string(timeoutMs) + " ms");
    EXPECT_GE(o.ms, timeoutMs - 5);
    EXPECT_LT(o.ms, timeoutMs + 1000);
    // The exchange's thread lets the silent server go soon after; the server ends when it does.
    const auto start = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              2000);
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
  std::vector<Outcome> outcomes(urls.size());
  std::vector<std::thread> callers;
  for (size_t i = 0; i < urls.size(); ++i)
    callers.emplace_back([&, i] { outcomes[i] = fetch(urls[i], 300); });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(outcomes[0].text, "year=1");
  EXPECT_EQ(outcomes[2].text, "year=2");
  for (size_t i : {size_t(1), size_t(3)}) {
    EXPECT_FALSE(outcomes[i].answered);
    EXPECT_LT(outcomes[i].ms, 1300);
  }
}

}  // namespace
