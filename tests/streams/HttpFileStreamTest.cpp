// net::HttpFileInputStream: URLs, the request, the reply header and the body, against Python's http.server
// and against prepared replies, all on 127.0.0.1.
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <net/HttpFileInputStream.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "NetTestServers.h"

using filetest::message;
using net::HttpFileInputStream;
using nettest::CannedServer;

namespace {

lang::String url(unsigned short port, const std::string& path) {
  return ("http://127.0.0.1:" + std::to_string(port) + path).c_str();
}

/// Reads the stream in pieces of the given size until a read returns 0.
std::string readAll(HttpFileInputStream& in, int piece) {
  std::string body;
  std::vector<char> buffer(piece);
  // The loop stops on the first read that returns 0 or less, and only the n bytes actually
  // delivered are kept.
  for (int n; (n = in.read(buffer.data(), piece)) > 0;) body.append(buffer.data(), n);
  return body;
}

// The scheme is optional, and any scheme is stripped, ftp included. The port defaults to 80. The
// path starts at the first '/' after the host, so colons and "://" inside the path are not taken
// as a port.
TEST(HttpUrl, HostPathAndPort) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
    unsigned short port;
  } cases[] = {
      {"http://h:81/d/f.txt?x=1", "h", "/d/f.txt?x=1", 81},
      {"h/f", "h", "/f", 80},
      {"http://example.org/", "example.org", "/", 80},
      {"http://127.0.0.1:65535/a/b:c", "127.0.0.1", "/a/b:c", 65535},
      {"ftp://host/a://b", "host", "/a://b", 80},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(HttpFileInputStream::parseHost(c.url), c.host) << c.url;
    EXPECT_EQ(HttpFileInputStream::parsePath(c.url), c.path) << c.url;
    EXPECT_EQ(HttpFileInputStream::parsePort(c.url), c.port) << c.url;
  }
  // Port 0, ports above 65535, non-digits, an empty port and a six-digit port are all refused, and
  // the message quotes the whole URL.
  for (const char* bad : {"http://h:0/f", "http://h:65536/f", "http://h:8a/f", "http://h:/f", "http://h:123456/f"}) {
    try {
      HttpFileInputStream::parsePort(bad);
      ADD_FAILURE() << bad;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), std::string("Invalid port in url ") + bad);
    }
  }
  // URLs that are malformed, or would add lines of their own to the request, fail before any connection
  // is tried.
  struct {
    const char* url;
    const char* agent;
    const char* message;
  } refused[] = {
      {"http://h", "", "Missing filename in url http://h"},
      {"http://h/a\r\nX-Injected: 1", "", "Invalid character in url http://h/a\r\nX-Injected: 1"},
      {"http://h/a b", "", "Invalid character in url http://h/a b"},
      {"http://h/a", "agent\r\nX-Injected: 1", "Invalid character in user agent agent\r\nX-Injected: 1"},
  };
  for (auto& r : refused) {
    try {
      // A temporary is enough here, because the constructor itself throws.
      HttpFileInputStream(r.url, r.agent);
      ADD_FAILURE() << "no exception for " << r.url;
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), r.message);
    }
  }
}

TEST(HttpFile, FetchesFilesFromPythonServer) {
  filetest::ScratchDir dir;
  std::filesystem::create_directory(dir / "www");
  std::filesystem::create_directory(dir / "www/sub");
  std::string big = filetest::bytes(300000, 3);
  std::string small = "time=1234567890\n";
  filetest::writeFile(dir / "www/sub/data.bin", big);
  filetest::writeFile(dir / "www/time.txt", small);
  filetest::writeFile(dir / "www/empty", "");

  // The server answers exactly 4 requests, one for each block below; an extra request would find
  // no server.
  nettest::PythonFileServer server(dir / "www", dir / "server.py", 4);
  ASSERT_NE(server.port(), 0);
  {
    // Read as the game's routine reads: available() plus one bytes at once.
    HttpFileInputStream in(url(server.port(), "/time.txt"), "");
    EXPECT_EQ(in.status(), 200);
    EXPECT_FALSE(in.isChunked());
    // available() is the announced Content-Length. Reading available() plus one bytes returns only
    // the body's length.
    ASSERT_EQ(in.available(), int(small.size()));
    std::string got(small.size() + 1, '\0');
    EXPECT_EQ(in.read(&got[0], int(got.size())), int(small.size()));
    got.resize(small.size());
    EXPECT_EQ(got, small);
    EXPECT_EQ(in.available(), int(small.size()));  // does not count down
    // Seeking is not supported, and the stream names itself with an empty string.
    EXPECT_FALSE(in.seek(0, io::InputStream::SEEKMODE_BEGIN));
    EXPECT_EQ(in.toString(), "");
  }
  {
    HttpFileInputStream in(url(server.port(), "/sub/data.bin"), "TestAgent/1.0");
    EXPECT_EQ(in.status(), 200);
    EXPECT_EQ(in.available(), int(big.size()));
    // The 1000 skipped bytes are consumed from the body, so reading in 7777-byte pieces returns
    // the rest.
    EXPECT_EQ(in.skip(1000), 1000);
    std::string body = readAll(in, 7777);
    EXPECT_TRUE(body == big.substr(1000)) << "body differs";
  }
  {
    HttpFileInputStream in(url(server.port(), "/empty"), "");
    EXPECT_EQ(in.status(), 200);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(readAll(in, 16), "");
  }
  {
    // A missing file is no exception: the status tells, and the body is the server's error page.
    HttpFileInputStream in(url(server.port(), "/no/such/file.txt"), "");
    EXPECT_EQ(in.status(), 404);
    std::string page = readAll(in, 512);
    EXPECT_NE(page.find("404"), std::string::npos) << page;
  }
}

// The server gets two replies, one for each request made below. The second URL has no scheme and
// still works. User-Agent is sent only when the agent is not empty. Host carries the port.
TEST(HttpFile, RequestText) {
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  CannedServer server({{reply}, {reply}});
  HttpFileInputStream(url(server.port(), "/d/f.txt?x=1"), "");
  HttpFileInputStream(("127.0.0.1:" + std::to_string(server.port()) + "/a").c_str(), "Agent 7");
  std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{
                "GET /d/f.txt?x=1 HTTP/1.1\r\n" + host + "Accept: */*\r\nConnection: close\r\n\r\n",
                "GET /a HTTP/1.1\r\n" + host + "Accept: */*\r\nUser-Agent: Agent 7\r\nConnection: close\r\n\r\n"}));
}

// Header names are matched without regard to case, and the first Content-Length wins, giving 5
// rather than 9. A name counts only at the start of a line. Chunked is recognised as the last
// token, with any case and trailing space, and it sets available() to -1 even when a length is
// given. An unparsable status line gives status 0.
TEST(HttpFile, ReplyHeaders) {
  struct Case {
    std::string header;
    int status;
    int available;
    bool chunked;
  } cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 1234\r\n", 404, 1234, false},
      {"HTTP/1.1 200\r\nServer: x\r\n", 200, -1, false},
      {"HTTP/1.1 200 OK\r\ncontent-length: 1234\r\n", 200, 1234, false},
      {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH:5\r\ncontent-length: 9\r\n", 200, 5, false},
      {"HTTP/1.1 200 OK\r\nX-Note: Content-Length: 77\r\n", 200, -1, false},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 50\r\n", 200, -1, true},
      {"HTTP/1.1 301 Moved\r\ntransfer-encoding: Chunked \r\n", 301, -1, true},
      {"HTTP/1.0 abc\r\n", 0, -1, false},
  };
  std::vector<CannedServer::Reply> replies;
  // Every header gets its blank line; the chunked ones also get a closing zero chunk, so their
  // bodies are complete. Replies go out in connection order, matching the cases one by one.
  for (auto const& c : cases) replies.push_back({c.header + "\r\n" + (c.chunked ? "0\r\n\r\n" : "")});
  CannedServer server(replies);
  for (auto const& c : cases) {
    HttpFileInputStream in(url(server.port(), "/f"), "");
    EXPECT_EQ(in.status(), c.status) << c.header;
    EXPECT_EQ(in.available(), c.available) << c.header;
    EXPECT_EQ(in.isChunked(), c.chunked) << c.header;
  }
}

TEST(HttpFile, ChunkedBodyIsDecoded) {
  std::string body = filetest::bytes(70000, 11);
  // Chunks of several sizes, upper- and lower-case hex, an extension, and a trailer after the last chunk.
  std::string wire = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // The first four chunks are 1, 16, 2748 and 12288 bytes, 15053 in all. The fifth carries the
  // remaining 54947 bytes, written as "d6a3".
  size_t sizes[] = {1, 0x10, 0xabc, 0x3000, 0};
  size_t at = 0;
  for (size_t i = 0; at < body.size(); ++i) {
    size_t n = i < 4 ? sizes[i] : body.size() - at;
    char line[32];
    // Odd-numbered chunks use upper-case hex with an extension, for example "10;name=value";
    // even-numbered chunks use plain lower-case hex.
    snprintf(line, sizeof line, i % 2 ? "%zX;name=value\r\n" : "%zx\r\n", n);
    wire += line + body.substr(at, n) + "\r\n";
    at += n;
  }
  wire += "0\r\nX-Checksum: none\r\n\r\n";

  // The first copy arrives in 1000-byte pieces and the second at once. The three broken replies
  // follow in the order of the blocks below; the server ignores the path and answers by connection
  // order.
  CannedServer server({{wire, 1000},
                       {wire},
                       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"},
                       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcdefg\r\n0\r\n\r\n"},
                       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort"}});
  // A 333-byte piece ends mid-chunk. A 100000-byte piece is larger than the whole body.
  for (int piece : {333, 100000}) {
    HttpFileInputStream in(url(server.port(), "/chunks"), "");
    EXPECT_EQ(in.available(), -1);
    std::string got = readAll(in, piece);
    EXPECT_EQ(got.size(), body.size()) << piece;
    EXPECT_TRUE(got == body) << piece;
    char c;
    // Once the body has ended, further reads keep returning 0.
    EXPECT_EQ(in.read(&c, 1), 0);
  }
  {
    HttpFileInputStream in(url(server.port(), "/bad-size"), "");
    char buffer[8];
    try {
      in.read(buffer, 8);
      ADD_FAILURE() << "no exception";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Invalid chunk size \"zz\" in HTTP reply from 127.0.0.1");
    }
  }
  {
    HttpFileInputStream in(url(server.port(), "/bad-end"), "");
    char buffer[8];
    try {
      in.read(buffer, 8);
      ADD_FAILURE() << "no exception";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "Missing end of chunk in HTTP reply from 127.0.0.1");
    }
  }
  {
    // The server closes inside a chunk: the body is incomplete, which is an error, not a short body.
    HttpFileInputStream in(url(server.port(), "/cut"), "");
    try {
      readAll(in, 64);
      ADD_FAILURE() << "no exception";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "HTTP reply from 127.0.0.1 ended before its body was complete");
    }
  }
}

TEST(HttpFile, BodyEndsAtContentLength) {
  // The server keeps the connection open after the body (and sends more than it announced): the body is the
  // announced bytes, and the end of it is known without waiting for the server.
  CannedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", 0, false, true},
                       {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0, false, true},
                       {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, false, true}});
  // Each pass takes the next reply: with piece 3 it gets the first, "hello", and EXTRA is never
  // delivered; with piece 100 it gets the second, an empty body. Since the server holds the
  // connection, returning at all shows the end is taken from Content-Length.
  for (int piece : {3, 100}) {
    HttpFileInputStream in(url(server.port(), "/f"), "");
    EXPECT_EQ(readAll(in, piece), piece == 3 ? "hello" : "") << piece;
    char c;
    EXPECT_EQ(in.read(&c, 1), 0);
    // available() stays at the announced length after reading: 5 for the first reply, 0 for the
    // second.
    EXPECT_EQ(in.available(), piece == 3 ? 5 : 0);
  }
  // As the game's routine reads: available() plus one bytes at once.
  HttpFileInputStream in(url(server.port(), "/f"), "");
  std::string got(size_t(in.available()) + 1, '\0');
  EXPECT_EQ(in.read(&got[0], int(got.size())), 5);
  EXPECT_EQ(got.substr(0, 5), "hello");
}

TEST(HttpFile, BodyCutShortIsAnError) {
  const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort";
  const std::string headerOnly = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
  const std::string headerCut = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n";
  const std::string chunkedHeaderCut = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n";
  const std::string lastChunkMissing = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n";
  // The second reply arrives in 2-byte pieces. Headers that stop before their blank line, and a
  // chunked body with no closing zero chunk, count as cut short just like a body with too few
  // bytes.
  CannedServer server({{cut}, {cut, 2}, {headerOnly}, {headerCut}, {chunkedHeaderCut}, {lastChunkMissing}});
  for (const char* what :
       {"cut", "cut in pieces", "header only", "header cut", "chunked header cut", "last chunk missing"}) {
    HttpFileInputStream in(url(server.port(), "/f"), "");
    try {
      readAll(in, 4);
      ADD_FAILURE() << what << ": no exception";
    } catch (const io::IOException& e) {
      EXPECT_EQ(message(e), "HTTP reply from 127.0.0.1 ended before its body was complete") << what;
    }
  }
}

// The third constructor argument is the header deadline in milliseconds. The dribbling reply is
// about 2000 bytes sent one byte at a time, with at least 1 ms between bytes, so it cannot finish
// within 100 ms.
TEST(HttpFile, HeaderHasADeadline) {
  // A server that sends its header a byte at a time (or not at all) is given the header time-out for the
  // whole header, not a receive time-out per byte.
  std::string header = "HTTP/1.1 200 OK\r\n";
  while (header.size() < 2000) header += "X-Slow: 0123456789\r\n";
  CannedServer server({{header + "\r\n", 1}, {"", 0, true}});
  for (const char* what : {"dribbling", "silent"}) {
    try {
      HttpFileInputStream in(url(server.port(), "/f"), "", 100);
      ADD_FAILURE() << what << ": no exception";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(message(e), "HTTP reply header from 127.0.0.1 took longer than 100 ms") << what;
    }
  }
}

// The header is padded to three times MAX_HEADER_SIZE, so reading must stop at the limit named in
// the message.
TEST(HttpFile, HeaderReadIsBounded) {
  std::string endless = "HTTP/1.1 200 OK\r\n";
  while (endless.size() < 3 * HttpFileInputStream::MAX_HEADER_SIZE) endless += "X-Filler: 0123456789abcdef\r\n";
  CannedServer server({{endless}, {"HTTP/1.1 503 Unavailable\r\nContent-Length: 10"}});
  try {
    HttpFileInputStream in(url(server.port(), "/f"), "");
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "HTTP reply header from 127.0.0.1 is longer than 65536 bytes");
  }
  // A reply that ends before the blank line leaves what arrived as the header; the body it announced never
  // comes.
  HttpFileInputStream in(url(server.port(), "/f"), "");
  EXPECT_EQ(in.status(), 503);
  EXPECT_EQ(in.available(), 10);
  char c;
  // The body announced by Content-Length: 10 never comes, so the first read throws.
  EXPECT_THROW(in.read(&c, 1), io::IOException);
}

// unusedPort() gives a port that was bound and then released, so the connection is refused.
TEST(HttpFile, NobodyListening) {
  try {
    HttpFileInputStream in(url(nettest::unusedPort(), "/f"), "");
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Could not connect to host 127.0.0.1");
  }
}

}  // namespace
