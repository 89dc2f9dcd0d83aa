// HTTP replies to net::HttpFileInputStream: a server thread on 127.0.0.1 answers the stream's request with
// the input bytes and closes; the stream reads the header and the whole body.

#include <io/InputStream.h>
#include <lang/Throwable.h>
#include <net/HttpFileInputStream.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Listener {
  int socket = -1;
  unsigned short port = 0;

  Listener() {
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(socket, 4) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      abort();
    port = ntohs(a.sin_port);
  }
};

/// Accepts one connection, reads the request up to its blank line, sends the reply and closes.
void serve(int listener, const uint8_t* reply, size_t size) {
  pollfd p = {listener, POLLIN, 0};
  if (poll(&p, 1, 5000) != 1) return;
  int c = accept(listener, nullptr, nullptr);
  if (c < 0) return;
  timeval tv = {5, 0};
  setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::string request;
  char ch;
  while (request.size() < 4096 && (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n")) &&
         recv(c, &ch, 1, 0) == 1)
    request += ch;
  for (size_t at = 0; at < size;) {
    ssize_t n = send(c, reply + at, size - at, MSG_NOSIGNAL);
    if (n <= 0) break;
    at += size_t(n);
  }
  close(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Listener listener;
  static const std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/file.txt";
  std::thread server(serve, listener.socket, data, size);
  try {
    net::HttpFileInputStream in(url.c_str(), "fuzz");
    in.status();
    in.available();
    char buffer[1024];
    while (in.read(buffer, sizeof buffer) > 0) {
    }
  } catch (const lang::Throwable&) {
  }
  server.join();
  return 0;
}
