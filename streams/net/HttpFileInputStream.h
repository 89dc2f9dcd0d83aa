#pragma once

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <net/InetStream.h>

namespace net {

/// One file fetched from a web server with a single HTTP/1.1 GET request; read() delivers the body. The
/// reply's status is not checked: a missing file gives status() 404 and the server's error page as body.
///
/// URL: an optional scheme and "://", the host, an optional ':' and port (80 by default) and the path
/// from the first '/' on, query included. The reply header is read up to its blank line; it may hold at
/// most MAX_HEADER_SIZE bytes and must arrive within the header time-out as a whole. Header names are
/// matched without regard to case. The body ends after Content-Length bytes, at the last chunk of a chunked
/// body, or else when the server closes; a body that the server cuts short is an error. Every receive waits
/// at most InetSocket::DEFAULT_TIMEOUT_MS.
class HttpFileInputStream : public io::InputStream {
 public:
  /// The longest reply header (and the longest trailer of a chunked body) accepted, in bytes.
  static constexpr int MAX_HEADER_SIZE = 65536;
  /// The longest the whole reply header may take to arrive, in milliseconds, unless the caller gives another.
  static constexpr int HEADER_TIMEOUT_MS = 10000;

  /// Connects, sends the request (with a "User-Agent" line unless userAgent is empty) and reads the reply
  /// header within headerTimeoutMs milliseconds. Throws lang::Exception: "Missing filename in url {0}",
  /// "Invalid port in url {0}", "HTTP reply header from {0} is longer than {1} bytes", "HTTP reply header from
  /// {0} took longer than {1} ms", and the errors of the socket.
  HttpFileInputStream(lang::String const& url, lang::String const& userAgent, int headerTimeoutMs = HEADER_TIMEOUT_MS);
  /// Drops the connection.
  ~HttpFileInputStream() override;

  /// Fills the buffer with body bytes unless the body ends first; returns the count, 0 at the end of the body.
  /// Throws io::IOException "HTTP reply from {0} ended before its body was complete" when the server closes
  /// before the Content-Length bytes or the last chunk have arrived, and the errors of a damaged chunked body.
  int read(void* data, int count) override;
  /// Not supported: false.
  bool seek(int offset, SeekMode mode) override;
  /// The Content-Length of the reply; -1 when the header gives none or the body is chunked. It does not
  /// count down while the body is read.
  int available() const override;
  /// The empty string.
  lang::String toString() const override;

  /// The status code of the reply (0 when the status line holds none).
  int status() const { return m_status; }
  /// Whether the body arrives in chunks.
  bool isChunked() const { return m_chunked; }

  /// The host of the URL: after "://" (or from the start) up to ':', '/' or the end.
  static lang::String parseHost(lang::String const& url);
  /// The path of the URL from the first '/' after the host on; throws "Missing filename in url {0}".
  static lang::String parsePath(lang::String const& url);
  /// The port written after the host, 80 when none; throws "Invalid port in url {0}".
  static unsigned short parsePort(lang::String const& url);

 private:
  lang::Ptr<InetStream> m_connection;
  int m_contentLength;
  int m_status;
  lang::String m_host;
  bool m_chunked;
  bool m_bodyDone;
  int m_chunkLeft;
  /// Body bytes still to come when the header gave their count; -1 when the body ends with the connection.
  int m_bodyLeft;

  void readHeader(int timeoutMs);
  [[noreturn]] void throwCutShort() const;
  void parseHeader(char const* header);
  bool readLine(lang::String& line, int limit);
  void readChunkSize();
  void readChunkEnd();
  int readChunked(char* data, int count);
};

}  // namespace net
