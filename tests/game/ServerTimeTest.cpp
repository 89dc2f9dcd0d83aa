// The server time request: replies of time services on 127.0.0.1 (Python's http.server for a plain file, a
// canned server of the test for the rest) reach the scripts' currentTimeOnServerReceived, or do not, as the
// reply deserves, and never hold the frame past the request's time-out; the reply text's rules on their own.

#include <ServerTimeRequest.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <shell/LogCapture.h>
#include <streams/NetTestServers.h>
#include <support/SharedTestSupport.h>

#include <chrono>
#include <memory>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GameTestSupport.h"

namespace {

using gametest::Harness;
using gametest::logHas;
using gametest::Sandbox;
using nettest::CannedServer;

const char* const EIGHT_PIECES = "year=2013&month=5&day=3&hour=12&minutes=30&seconds=15&zone=2&dst=1";

// --- The reply text ----------------------------------------------------------------------------------------------

struct TimeCase {
  const char* body;
  float year, month, day, hour, minutes, seconds;
};

TEST(ServerTimeReply, ValuesOfTheSixKeys) {
  const TimeCase cases[] = {
      {EIGHT_PIECES, 2013, 5, 3, 12, 30, 15},
      // Keys missing from the reply give 0.
      {"year=2013&month=5&day=3&hour=12", 2013, 5, 3, 12, 0, 0},
      // The longest numeric prefix; none gives 0.
      {"year=2013AD&month=5th&day=x3&hour= 7&minutes=1e1&seconds=-2.5&a=&b", 2013, 5, 0, 7, 10, -2.5f},
      // A later piece replaces an earlier one; other keys and case variants are passed over.
      {"year=1&year=2&Year=3&MONTH=4", 2, 0, 0, 0, 0, 0},
      // Only the part between the first and a second "=" is the value; a piece without "=" names nothing.
      {"year=7=8&month&day==9&hour=1", 7, 0, 0, 1, 0, 0},
      // Empty pieces count.
      {"&&&", 0, 0, 0, 0, 0, 0},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.body);
    const ServerTimeRequest::Time t = ServerTimeRequest::parse(c.body);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minutes, c.minutes);
    EXPECT_EQ(t.seconds, c.seconds);
  }
}

TEST(ServerTimeReply, PieceCountsOtherThanMultiplesOfFourAreMalformed) {
  for (const char* body : {"year=2013&month=5&day=3&hour=12&minutes=30&seconds=15", "", "year=2013",
                           "a&b&c&d&e"}) {
    SCOPED_TRACE(body);
    try {
      ServerTimeRequest::parse(body);
      FAIL() << "no exception";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(testsupport::messageOf(e), "Malformed response");
    }
  }
}

// --- Through the game object ---------------------------------------------------------------------------------------

std::string reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

class ServerTimeTest : public ::testing::Test {
 protected:
  Sandbox sandbox;
  // Held apart: the application's destructor may throw, which a fixture's destructor must not declare.
  std::unique_ptr<Harness> h{new Harness(sandbox)};

  void SetUp() override {
    h->runLua(
        "calls = 0\n"
        "function currentTimeOnServerReceived(server, device) calls = calls + 1; got = server; here = device end");
    shelltest::LogCapture::clear();
  }

  int calls() { return std::stoi(h->evalLua("_G.tostring(calls)")); }

  // Runs the request and answers how long it took, in milliseconds.
  long long request(const std::string& url, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    h->game->currentTimeOnServerProc(url.c_str(), timeoutMs);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }

  static std::string local(unsigned short port, const char* path = "/time") {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

TEST_F(ServerTimeTest, AWellFormedReplyReachesTheScriptsWithTheLocalTime) {
  testsupport::TempDir files;
  std::filesystem::create_directories(files.file("www"));
  gametest::writeText(files.file("www/time"), EIGHT_PIECES);
  nettest::PythonFileServer server(files.file("www"), files.file("server.py"), 1);
  ASSERT_NE(server.port(), 0);
  request(local(server.port()), 5000);
  ASSERT_EQ(calls(), 1);
  EXPECT_EQ(h->evalLua("got.year .. ' ' .. got.month .. ' ' .. got.day .. ' ' .. got.hour .. ' ' .. got.minutes"
                      " .. ' ' .. got.seconds"),
            "2013 5 3 12 30 15");
  EXPECT_EQ(h->evalLua("_G.tostring(got.zone)"), "nil");
  // The device's time is the table of getCurrentTime.
  h->runLua("now = getCurrentTime()");
  EXPECT_EQ(h->evalLua("_G.tostring(here.year == now.year and here.month == now.month and here.day == now.day)"),
            "true");
  EXPECT_EQ(h->evalLua("_G.tostring(here.minutes ~= nil and here.seconds ~= nil and here.hour ~= nil)"), "true");
}

TEST_F(ServerTimeTest, TheRequestCarriesNoUserAgent) {
  CannedServer server({{reply(EIGHT_PIECES)}});
  request(local(server.port(), "/clock?zone=utc"), 5000);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string sent = server.requests()[0];
  EXPECT_EQ(sent.rfind("GET /clock?zone=utc HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_EQ(sent.find("User-Agent"), std::string::npos) << sent;
  EXPECT_EQ(calls(), 1);
}

TEST_F(ServerTimeTest, RepliesThatDoNotCallBack) {
  const struct {
    const char* name;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"six pieces", reply("year=2013&month=5&day=3&hour=12&minutes=30&seconds=15"), "Malformed response"},
      {"no Content-Length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(EIGHT_PIECES),
       "sent no Content-Length"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nyear\r\n0\r\n\r\n",
       "sent no Content-Length"},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n" + std::string(EIGHT_PIECES),
       "sent a body of 2147483647 bytes, more than 4096"},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n" + std::string(EIGHT_PIECES),
       "ended before its body was complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shelltest::LogCapture::clear();
    CannedServer server({{c.bytes}});
    request(local(server.port()), 5000);
    EXPECT_EQ(calls(), 0);
    EXPECT_TRUE(logHas("WARN: Server time request failed")) << "no log line";
    // The refusal itself, not a time-out.
    EXPECT_TRUE(logHas(c.logged)) << "log without " << c.logged;
  }
}

TEST_F(ServerTimeTest, AZeroByteEndsTheText) {
  CannedServer server({{reply(std::string("year=2013&month=5&day=3&hour=12\0&minutes=30&seconds=15&a=1&b=2", 63))}});
  request(local(server.port()), 5000);
  ASSERT_EQ(calls(), 1);
  EXPECT_EQ(h->evalLua("got.hour .. ' ' .. got.minutes"), "12 0");
}

// The frame goes on at the time-out; a frame held by the server would wait until the server gives up
// (nettest::SERVER_PATIENCE_MS), far longer than a busy machine takes past the time-out. The exchange's thread
// waits for the reply header a little longer than the frame: a busy machine that wakes the frame only after
// that logs the thread's time-out instead of the frame's.
TEST_F(ServerTimeTest, ASlowServerIsLetGoAtTheTimeOut) {
  CannedServer server({{"", 0, true}});
  const long long ms = request(local(server.port()), 300);
  EXPECT_EQ(calls(), 0);
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, nettest::SERVER_PATIENCE_MS / 2);
  EXPECT_TRUE(logHas("did not answer within 300 ms") || logHas("HTTP reply header from 127.0.0.1 took longer than"));
  EXPECT_EQ(server.heldUntilClientClosed(), std::vector<bool>{true}) << "the server was never let go";
}

TEST_F(ServerTimeTest, FailuresBeforeAndAfterTheReplyAreDropped) {
  // Nobody listening, a URL without a path: no callback, no exception.
  request(local(nettest::unusedPort()), 2000);
  request("http://127.0.0.1", 2000);
  EXPECT_TRUE(logHas("Missing filename in url http://127.0.0.1"));
  EXPECT_EQ(calls(), 0);

  // An error inside the callback, and no callback at all.
  h->runLua("function currentTimeOnServerReceived() _G.error('script broke') end");
  {
    CannedServer server({{reply(EIGHT_PIECES)}});
    shelltest::LogCapture::clear();
    EXPECT_NO_THROW(request(local(server.port()), 5000));
    EXPECT_TRUE(logHas("script broke"));
  }
  h->runLua("currentTimeOnServerReceived = nil");
  {
    CannedServer server({{reply(EIGHT_PIECES)}});
    EXPECT_NO_THROW(request(local(server.port()), 5000));
  }
  // The stack is as it was.
  EXPECT_EQ(h->state->top(), 0);
}

}  // namespace
