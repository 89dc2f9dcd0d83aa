// Two small HTTP servers on 127.0.0.1 for the socket and HTTP stream tests, each on a port the system picks
// and each stopping by itself: after its last connection, or after some seconds without one.
//  - CannedServer (a thread of the test) answers each connection with the next prepared reply, byte for
//    byte, and records the requests it got.
//  - PythonFileServer runs Python's http.server over a directory for a given number of requests.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

/// How long a server waits for a connection or a byte before it gives up, in milliseconds.
constexpr int SERVER_PATIENCE_MS = 5000;

/// A listening socket on 127.0.0.1 and a port the system picked; -1 on failure.
inline int listenLoopback(unsigned short* port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 8) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

/// A loopback port on which nothing listens (bound once, then released).
inline unsigned short unusedPort() {
  unsigned short port = 0;
  int s = listenLoopback(&port);
  if (s >= 0) close(s);
  return port;
}

class CannedServer {
 public:
  /// One connection's part: the bytes sent back after the request's blank line, in pieces of piece bytes
  /// (0: at once); with silent set nothing is sent and the connection is held until the client closes it;
  /// with hold set the connection is held open after the bytes, until the client closes it.
  struct Reply {
    std::string bytes;
    size_t piece = 0;
    bool silent = false;
    bool hold = false;
  };

  explicit CannedServer(std::vector<Reply> replies) : m_replies(std::move(replies)) {
    m_listener = listenLoopback(&m_port);
    if (m_listener < 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    m_thread = std::thread([this] { serve(); });
  }
  ~CannedServer() {
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) close(m_listener);
  }
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  unsigned short port() const { return m_port; }
  /// The requests received so far, up to and including their blank line.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  /// Waits until the server has stopped; then, for each connection it held open (silent or hold), whether the
  /// client let it go by closing its end (true) or the server gave up waiting for it (false).
  std::vector<bool> heldUntilClientClosed() {
    if (m_thread.joinable()) m_thread.join();
    return m_closedByClient;
  }

 private:
  std::vector<Reply> m_replies;
  int m_listener = -1;
  unsigned short m_port = 0;
  std::thread m_thread;
  std::mutex m_mutex;
  std::vector<std::string> m_requests;
  std::vector<bool> m_closedByClient;

  void serve() {
    for (const Reply& reply : m_replies) {
      pollfd p = {m_listener, POLLIN, 0};
      if (poll(&p, 1, SERVER_PATIENCE_MS) != 1) return;
      int c = accept(m_listener, nullptr, nullptr);
      if (c < 0) return;
      timeval tv = {SERVER_PATIENCE_MS / 1000, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      std::string request;
      char ch;
      while (request.size() < 65536 && (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n")))
        if (recv(c, &ch, 1, 0) == 1)
          request += ch;
        else
          break;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      if (!reply.silent) {
        size_t piece = reply.piece ? reply.piece : reply.bytes.size();
        for (size_t at = 0; at < reply.bytes.size(); at += piece) {
          size_t n = std::min(piece, reply.bytes.size() - at);
          if (send(c, reply.bytes.data() + at, n, MSG_NOSIGNAL) != ssize_t(n)) break;
          if (reply.piece) usleep(1000);  // let the pieces arrive apart
        }
      }
      if (reply.silent || reply.hold) m_closedByClient.push_back(holdUntilClosed(c));
      close(c);
    }
  }

  /// Reads and drops what the client sends until it closes its end (true) or the server's patience runs out
  /// (false).
  static bool holdUntilClosed(int c) {
    char ch;
    ssize_t got;
    while ((got = recv(c, &ch, 1, 0)) > 0) {
    }
    return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
};

class PythonFileServer {
 public:
  /// Serves the files of the directory for the given number of requests; the script it runs is written
  /// into the directory's parent scratch place given as scriptPath.
  PythonFileServer(const std::string& directory, const std::string& scriptPath, int requests) {
    std::ofstream script(scriptPath);
    // The server's own bind would look up a host name for the address; it is not needed here.
    script << "import functools, http.server, socketserver, sys\n"
              "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
              "    def log_message(self, *args):\n"
              "        pass\n"
              "class Server(http.server.HTTPServer):\n"
              "    def server_bind(self):\n"
              "        socketserver.TCPServer.server_bind(self)\n"
              "        self.server_name, self.server_port = '127.0.0.1', self.server_address[1]\n"
              "server = Server(('127.0.0.1', 0), functools.partial(Quiet, directory=sys.argv[1]))\n"
              "server.timeout = "
           << SERVER_PATIENCE_MS / 1000
           << "\n"
              "print(server.server_address[1], flush=True)\n"
              "for _ in range(int(sys.argv[2])):\n"
              "    server.handle_request()\n"
              "server.server_close()\n";
    script.close();
    std::string command = "python3 '" + scriptPath + "' '" + directory + "' " + std::to_string(requests);
    m_pipe = popen(command.c_str(), "r");
    char line[32] = {0};
    if (!m_pipe || !fgets(line, sizeof line, m_pipe)) {
      ADD_FAILURE() << "python3 http.server did not start";
      return;
    }
    m_port = static_cast<unsigned short>(atoi(line));
  }
  ~PythonFileServer() {
    if (m_pipe) pclose(m_pipe);
  }
  PythonFileServer(const PythonFileServer&) = delete;
  PythonFileServer& operator=(const PythonFileServer&) = delete;

  unsigned short port() const { return m_port; }

 private:
  FILE* m_pipe = nullptr;
  unsigned short m_port = 0;
};

}  // namespace nettest
