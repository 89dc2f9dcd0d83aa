#pragma once

#include <lang/Object.h>
#include <lang/String.h>

namespace net {

/// One blocking TCP stream socket of the client side. After connect() every single receive and send is
/// bounded by a time-out (10000 ms unless set otherwise). Failures are lang::Exceptions.
class InetSocket : public lang::Object {
 public:
  /// Time-out that connect() sets, in milliseconds.
  static constexpr int DEFAULT_TIMEOUT_MS = 10000;

  /// Opens an IPv4 stream socket, not yet connected.
  InetSocket();
  /// Closes the socket it holds, if any.
  ~InetSocket() override;

  /// Resolves the host (a name or a numeric address) and connects to the port, trying the resolver's
  /// addresses in order. On success sets the time-outs to DEFAULT_TIMEOUT_MS and returns the status of
  /// that call (0 on success). Throws "Failed to resolve address for {0}", "Failed to create sockey to {0}"
  /// or "Could not connect to host {0}".
  int connect(lang::String const& host, unsigned short port);
  /// Sets the receive and the send time-out; returns the status of setting the send time-out (0 or -1).
  int setTimeout(int milliseconds);
  /// One receive of up to count bytes; 0 when the peer has closed. Throws "Trying to recv from unconnected
  /// socket", or "Receive failed, error: {0}" with the system error number (a time-out included).
  int recv(char* buffer, int count);
  /// One send of up to count bytes; returns the count sent. Throws "Trying to send to unconnected socket" or
  /// "Send failed, error: {0}". A peer that has gone away is an error, never a signal to the process.
  int send(char const* data, int count);
  /// Whether connect() has succeeded.
  bool isConnected() const { return m_connected; }

  InetSocket(InetSocket const&) = delete;
  InetSocket& operator=(InetSocket const&) = delete;

 private:
  int m_socket;
  bool m_connected;

  void close();
};

}  // namespace net
