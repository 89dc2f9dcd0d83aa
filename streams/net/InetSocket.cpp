/*
 * Wraps POSIX sockets for one client TCP connection. The constructor opens an IPv4 socket, but
 * connect() throws that socket away and opens a new one for each resolver address until one
 * connects, then sets both time-outs. recv() and send() refuse to run before a successful connect,
 * retry calls cut short by a signal, and throw any other failure as a lang::Exception.
 */
#include <errno.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <net/InetSocket.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

namespace net {

InetSocket::InetSocket() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_connected(false) {}

InetSocket::~InetSocket() { close(); }

void InetSocket::close() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
  m_connected = false;
}

int InetSocket::connect(lang::String const& host, unsigned short port) {
  char service[8];
  // A port has at most five decimal digits, so eight bytes always hold it and the terminator.
  snprintf(service, sizeof service, "%u", unsigned(port));
  addrinfo hints = {};
  // AF_UNSPEC lets the resolver return IPv6 as well as IPv4 addresses; the loop below makes each
  // socket with that address's own family.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), service, &hints, &list) != 0 || !list)
    lang::throwError(lang::Exception(lang::Format("Failed to resolve address for {0}", host)));

  for (addrinfo* a = list; a; a = a->ai_next) {
    // Drops the constructor's socket, or the socket of the address that just failed, before
    // opening the next one.
    close();
    m_socket = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (m_socket < 0) {
      freeaddrinfo(list);
      lang::throwError(lang::Exception(lang::Format("Failed to create sockey to {0}", host)));
    }
    int result;
    do {
      result = ::connect(m_socket, a->ai_addr, a->ai_addrlen);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
      freeaddrinfo(list);
      m_connected = true;
      // The result is the status of setting the send time-out; a failing setsockopt is returned,
      // not thrown.
      return setTimeout(DEFAULT_TIMEOUT_MS);
    }
  }
  close();
  freeaddrinfo(list);
  lang::throwError(lang::Exception(lang::Format("Could not connect to host {0}", host)));
}

int InetSocket::setTimeout(int milliseconds) {
  timeval tv;
  // Example: 2500 ms becomes 2 s and 500000 µs.
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = (milliseconds % 1000) * 1000;
  setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int InetSocket::recv(char* buffer, int count) {
  if (!m_connected) lang::throwError(lang::Exception("Trying to recv from unconnected socket"));
  ssize_t n;
  do {
    // A negative count is clamped to 0, so the cast to size_t cannot wrap to a huge length.
    n = ::recv(m_socket, buffer, size_t(count > 0 ? count : 0), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) lang::throwError(lang::Exception(lang::Format("Receive failed, error: {0}", errno)));
  return int(n);
}

int InetSocket::send(char const* data, int count) {
  if (!m_connected) lang::throwError(lang::Exception("Trying to send to unconnected socket"));
  ssize_t n;
  do {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE here instead of raising SIGPIPE.
    n = ::send(m_socket, data, size_t(count > 0 ? count : 0), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) lang::throwError(lang::Exception(lang::Format("Send failed, error: {0}", errno)));
  return int(n);
}

}  // namespace net
