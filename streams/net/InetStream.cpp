/*
 * Turns the socket's single partial receives and sends into loops that move the whole count. The
 * constructor connects, and the member socket closes itself on destruction.
 */
#include <net/InetStream.h>

namespace net {

InetStream::InetStream(lang::String const& host, unsigned short port) { m_socket.connect(host, port); }

InetStream::~InetStream() {}

int InetStream::recv(char* buffer, int count) {
  int total = 0;
  while (total < count) {
    int n = m_socket.recv(buffer + total, count - total);
    // A 0 from the socket means the peer closed, so the total returned can be short; socket errors
    // leave as exceptions.
    if (n <= 0) break;
    total += n;
  }
  return total;
}

int InetStream::send(char const* data, int count) {
  int total = 0;
  while (total < count) {
    int n = m_socket.send(data + total, count - total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

}  // namespace net
