#pragma once

#include <lang/Object.h>
#include <lang/String.h>
#include <net/InetSocket.h>

namespace net {

/// A connected TCP socket with full-length receives and sends.
class InetStream : public lang::Object {
 public:
  /// Connects to the host and port; the socket's exceptions leave the constructor.
  InetStream(lang::String const& host, unsigned short port);
  /// Closes the socket.
  ~InetStream() override;

  /// Receives until count bytes are in or the peer closes; returns the total received.
  int recv(char* buffer, int count);
  /// Sends until every byte is out or a send stalls at 0; returns the total sent.
  int send(char const* data, int count);
  /// The socket (for its time-outs).
  InetSocket& socket() { return m_socket; }

 private:
  InetSocket m_socket;
};

}  // namespace net
