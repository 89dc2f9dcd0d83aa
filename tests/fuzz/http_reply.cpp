// HTTP replies to net::HttpFileInputStream: a server on 127.0.0.1 answers the stream's request with the input
// bytes and closes; the stream reads the header and the whole body.

#include <arpa/inet.h>
#include <io/InputStream.h>
#include <lang/Throwable.h>
#include <net/HttpFileInputStream.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

/// A server thread on 127.0.0.1 that lives as long as the process (a thread per input would cost more than
/// the input). For each input it accepts one connection, reads the request up to its blank line, sends the
/// reply and closes.
class Server {
 public:
  Server() {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_socket, 4) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      abort();
    m_port = ntohs(a.sin_port);
    std::thread([this] { run(); }).detach();
  }

  unsigned short port() const { return m_port; }

  /// Has the next connection answered with the reply; returns at once.
  void expect(const uint8_t* reply, size_t size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reply = reply;
    m_size = size;
    m_pending = true;
    m_changed.notify_all();
  }

  /// Waits until the connection of the last expect() is served (or given up).
  void finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pending; });
  }

 private:
  int m_socket = -1;
  unsigned short m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const uint8_t* m_reply = nullptr;
  size_t m_size = 0;
  bool m_pending = false;

  void run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_pending; });
      }
      serve();
      std::lock_guard<std::mutex> lock(m_mutex);
      m_pending = false;
      m_changed.notify_all();
    }
  }

  void serve() {
    pollfd p = {m_socket, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return;
    int c = accept(m_socket, nullptr, nullptr);
    if (c < 0) return;
    timeval tv = {5, 0};
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string request;
    char ch;
    while (request.size() < 4096 && (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n")) &&
           recv(c, &ch, 1, 0) == 1)
      request += ch;
    for (size_t at = 0; at < m_size;) {
      ssize_t n = send(c, m_reply + at, m_size - at, MSG_NOSIGNAL);
      if (n <= 0) break;
      at += size_t(n);
    }
    close(c);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Server* server = new Server;
  static const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/file.txt";
  server->expect(data, size);
  try {
    net::HttpFileInputStream in(url.c_str(), "fuzz");
    in.status();
    in.available();
    char buffer[1024];
    while (in.read(buffer, sizeof buffer) > 0) {
    }
  } catch (const lang::Throwable&) {
  }
  server->finish();
  return 0;
}
