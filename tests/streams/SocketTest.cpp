// net::InetSocket and net::InetStream against servers on 127.0.0.1.
#include <errno.h>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <net/InetSocket.h>
#include <net/InetStream.h>

#include <string>

#include "FileTestSupport.h"
#include "NetTestServers.h"

using filetest::message;
using nettest::CannedServer;

namespace {

// A socket that was never connected throws on both recv and send, with a message naming the
// direction, instead of returning an error count.
TEST(SocketUse, UnconnectedSocketRefusesTraffic) {
  net::InetSocket socket;
  EXPECT_FALSE(socket.isConnected());
  char buffer[4];
  try {
    socket.recv(buffer, 4);
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Trying to recv from unconnected socket");
  }
  try {
    socket.send("abc", 3);
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Trying to send to unconnected socket");
  }
}

TEST(SocketUse, NobodyListening) {
  // The port comes from nettest::unusedPort, so the connect below is expected to find no listener
  // and throw.
  unsigned short port = nettest::unusedPort();
  net::InetSocket socket;
  try {
    socket.connect("127.0.0.1", port);
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    EXPECT_EQ(message(e), "Could not connect to host 127.0.0.1");
  }
  // A failed connect leaves the socket reporting itself as unconnected.
  EXPECT_FALSE(socket.isConnected());
  // The stream passes the failure on.
  EXPECT_THROW(net::InetStream("127.0.0.1", port), lang::Exception);
}

TEST(SocketUse, FullLengthTransfersAndPeerClose) {
  std::string reply = filetest::bytes(100000, 7);
  CannedServer server({{reply, 4096}});
  net::InetStream stream("127.0.0.1", server.port());
  std::string request = "hello\r\n\r\n";
  EXPECT_EQ(stream.send(request.data(), int(request.size())), int(request.size()));
  // Arriving in pieces, the whole reply is collected by one call; asking for more returns what came.
  std::string got(reply.size() + 50, '\0');
  // The buffer is 50 bytes larger than the reply, and the call returns exactly the reply's 100000
  // bytes. It gathers every piece until the peer closes rather than stopping at the first piece or
  // waiting to fill the buffer.
  EXPECT_EQ(stream.recv(&got[0], int(got.size())), int(reply.size()));
  got.resize(reply.size());
  EXPECT_TRUE(got == reply);
  // A recv that returns 0 after the reply shows the peer's orderly close.
  EXPECT_EQ(stream.socket().recv(&got[0], 10), 0);  // closed by the peer
  EXPECT_EQ(server.requests(), std::vector<std::string>{request});
}

TEST(SocketUse, SilentPeerTimesOut) {
  // This server case sends nothing back, so the read below can only end through the timeout.
  CannedServer server({{"", 0, true}});
  net::InetSocket socket;
  EXPECT_EQ(socket.connect("127.0.0.1", server.port()), 0);
  EXPECT_TRUE(socket.isConnected());
  socket.send("\r\n\r\n", 4);
  EXPECT_EQ(socket.setTimeout(200), 0);
  char c;
  try {
    socket.recv(&c, 1);
    ADD_FAILURE() << "no exception";
  } catch (const lang::Exception& e) {
    // The timed-out recv fails with errno EAGAIN, and the message carries that errno as a decimal
    // number.
    EXPECT_EQ(message(e), "Receive failed, error: " + std::to_string(EAGAIN));
  }
}

}  // namespace
