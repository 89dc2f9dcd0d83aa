#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <net/HttpFileInputStream.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <climits>

namespace net {

namespace {

/// How far the socket's time-out may run past the header's deadline, in milliseconds.
const int TIMEOUT_STEP_MS = 10;

/// Where the host starts: after the first "://", or at the start.
int hostStart(lang::String const& url) {
  int scheme = url.indexOf(lang::String("://"));
  return scheme < 0 ? 0 : scheme + 3;
}

/// Where the host ends: at the first ':' or '/' after its start, or at the end.
int hostEnd(lang::String const& url) {
  char const* s = url.c_str();
  int i = hostStart(url);
  while (i < url.length() && s[i] != ':' && s[i] != '/') ++i;
  return i;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

/// Case-insensitive comparison of a header name of the given length with a lower-case name.
bool sameName(char const* name, int length, char const* wanted) {
  if (int(strlen(wanted)) != length) return false;
  for (int i = 0; i < length; ++i)
    if (lower(name[i]) != wanted[i]) return false;
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

lang::String HttpFileInputStream::parseHost(lang::String const& url) {
  int start = hostStart(url);
  return url.substring(start, unsigned(hostEnd(url) - start));
}

lang::String HttpFileInputStream::parsePath(lang::String const& url) {
  int slash = url.indexOf('/', hostEnd(url));
  if (slash < 0) lang::throwError(lang::Exception(lang::Format("Missing filename in url {0}", url)));
  return url.substring(slash);
}

unsigned short HttpFileInputStream::parsePort(lang::String const& url) {
  int i = hostEnd(url);
  char const* s = url.c_str();
  if (i >= url.length() || s[i] != ':') return 80;
  long port = 0;
  int digits = 0;
  for (++i; i < url.length() && s[i] != '/'; ++i, ++digits) {
    if (s[i] < '0' || s[i] > '9' || digits >= 5) {
      digits = 0;
      break;
    }
    port = port * 10 + (s[i] - '0');
  }
  if (digits == 0 || port < 1 || port > 65535)
    lang::throwError(lang::Exception(lang::Format("Invalid port in url {0}", url)));
  return static_cast<unsigned short>(port);
}

HttpFileInputStream::HttpFileInputStream(lang::String const& url, lang::String const& userAgent, int headerTimeoutMs)
    : m_contentLength(0), m_status(0), m_chunked(false), m_bodyDone(false), m_chunkLeft(0), m_bodyLeft(-1) {
  // Everything the URL must hold is checked before any connection is made. A control character or a blank
  // in the URL, or a line break in the agent, would add lines of its own to the request.
  for (int i = 0; i < url.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7F) lang::throwError(lang::Exception(lang::Format("Invalid character in url {0}", url)));
  }
  for (int i = 0; i < userAgent.length(); ++i) {
    unsigned char c = static_cast<unsigned char>(userAgent[i]);
    if (c < 0x20 || c == 0x7F)
      lang::throwError(lang::Exception(lang::Format("Invalid character in user agent {0}", userAgent)));
  }
  m_host = parseHost(url);
  lang::String path = parsePath(url);
  unsigned short port = parsePort(url);
  m_connection = new InetStream(m_host, port);

  lang::String request("GET ");
  request += path;
  request += " HTTP/1.1\r\nHost: ";
  request += m_host;
  if (port != 80) {
    char text[8];
    snprintf(text, sizeof text, ":%u", unsigned(port));
    request += text;
  }
  request += "\r\nAccept: */*\r\n";
  if (!userAgent.isEmpty()) {
    request += "User-Agent: ";
    request += userAgent;
    request += "\r\n";
  }
  request += "Connection: close\r\n\r\n";
  m_connection->send(request.c_str(), request.length());
  readHeader(headerTimeoutMs);
}

HttpFileInputStream::~HttpFileInputStream() {}

void HttpFileInputStream::readHeader(int timeoutMs) {
  // Each receive is bounded by the socket's time-out; the header as a whole by the deadline, so that a server
  // that sends a byte now and then cannot hold the caller for long. Near the deadline the socket's time-out
  // shrinks to the time left, in steps of TIMEOUT_STEP_MS, so that a receive ends at most one step late and
  // the time-out is not set again for every byte.
  typedef std::chrono::steady_clock Clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int socketTimeout = InetSocket::DEFAULT_TIMEOUT_MS;
  auto throwLate = [this, timeoutMs]() {
    lang::throwError(
        lang::Exception(lang::Format("HTTP reply header from {0} took longer than {1} ms", m_host, timeoutMs)));
  };
  lang::String header;
  char c;
  bool closed = false;
  while (!(header.length() >= 4 && memcmp(header.c_str() + header.length() - 4, "\r\n\r\n", 4) == 0)) {
    if (header.length() >= MAX_HEADER_SIZE)
      lang::throwError(lang::Exception(
          lang::Format("HTTP reply header from {0} is longer than {1} bytes", m_host, MAX_HEADER_SIZE)));
    long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) throwLate();
    if (socketTimeout - left >= TIMEOUT_STEP_MS) {
      socketTimeout = int(left);
      m_connection->socket().setTimeout(socketTimeout);
    }
    int got;
    try {
      got = m_connection->recv(&c, 1);
    } catch (lang::Exception const&) {
      if (Clock::now() >= deadline) throwLate();
      throw;
    }
    if (got != 1) {
      // The server closed before the blank line: the header is what arrived, and no body follows (which is
      // an error on reading when the header promised one).
      closed = true;
      break;
    }
    header += c;
  }
  if (socketTimeout != InetSocket::DEFAULT_TIMEOUT_MS)
    m_connection->socket().setTimeout(InetSocket::DEFAULT_TIMEOUT_MS);
  parseHeader(header.c_str());
  m_bodyLeft = m_chunked ? -1 : m_contentLength;
  if (closed && !m_chunked) m_bodyDone = true;
}

void HttpFileInputStream::throwCutShort() const {
  lang::throwError(io::IOException(lang::Format("HTTP reply from {0} ended before its body was complete", m_host)));
}

void HttpFileInputStream::parseHeader(char const* header) {
  // Status line: the number after its first space.
  char const* lineEnd = strstr(header, "\r\n");
  if (!lineEnd) lineEnd = header + strlen(header);
  char const* space = static_cast<char const*>(memchr(header, ' ', size_t(lineEnd - header)));
  m_status = 0;
  if (space) {
    for (char const* p = space + 1; p < lineEnd && *p >= '0' && *p <= '9' && m_status < 100000; ++p)
      m_status = m_status * 10 + (*p - '0');
  }

  // Fields: "name: value" lines; the first Content-Length counts.
  m_contentLength = -1;
  bool lengthSeen = false;
  for (char const* line = *lineEnd ? lineEnd + 2 : lineEnd; *line;) {
    char const* end = strstr(line, "\r\n");
    if (!end) end = line + strlen(line);
    char const* colon = static_cast<char const*>(memchr(line, ':', size_t(end - line)));
    if (colon) {
      char const* value = colon + 1;
      while (value < end && isBlank(*value)) ++value;
      char const* valueEnd = end;
      while (valueEnd > value && isBlank(valueEnd[-1])) --valueEnd;
      int nameLength = int(colon - line);
      if (!lengthSeen && sameName(line, nameLength, "content-length")) {
        lengthSeen = true;
        char* parsed;
        long length = strtol(value, &parsed, 10);
        if (parsed != value && length >= 0 && length <= INT_MAX) m_contentLength = int(length);
      } else if (sameName(line, nameLength, "transfer-encoding")) {
        // The last coding applied is the one to undo here; "chunked" must be it when present.
        static char const chunked[] = "chunked";
        int n = int(sizeof chunked) - 1;
        if (valueEnd - value >= n && sameName(valueEnd - n, n, chunked)) m_chunked = true;
      }
    }
    line = *end ? end + 2 : end;
  }
  if (m_chunked) m_contentLength = -1;
}

bool HttpFileInputStream::readLine(lang::String& line, int limit) {
  line = "";
  char c;
  for (;;) {
    if (m_connection->recv(&c, 1) != 1) return false;
    if (c == '\n') break;
    if (line.length() >= limit)
      lang::throwError(io::IOException(lang::Format("Overlong line in chunked HTTP reply from {0}", m_host)));
    line += c;
  }
  if (line.length() > 0 && line[line.length() - 1] == '\r') line.resize(line.length() - 1);
  return true;
}

void HttpFileInputStream::readChunkSize() {
  lang::String line;
  if (!readLine(line, 1024)) throwCutShort();
  // Hex digits, then optional blanks and chunk extensions after ';'.
  char const* p = line.c_str();
  long size = 0;
  int digits = 0;
  for (int d; (d = hexDigit(*p)) >= 0; ++p, ++digits) {
    size = size * 16 + d;
    if (size > INT_MAX) break;
  }
  while (isBlank(*p)) ++p;
  if (digits == 0 || size > INT_MAX || (*p != 0 && *p != ';'))
    lang::throwError(io::IOException(lang::Format("Invalid chunk size \"{0}\" in HTTP reply from {1}", line, m_host)));
  if (size > 0) {
    m_chunkLeft = int(size);
    return;
  }
  // The last chunk: pass over the trailer fields up to the blank line.
  m_bodyDone = true;
  int trailer = 0;
  while (readLine(line, MAX_HEADER_SIZE) && !line.isEmpty()) {
    trailer += line.length() + 2;
    if (trailer > MAX_HEADER_SIZE)
      lang::throwError(lang::Exception(
          lang::Format("HTTP reply header from {0} is longer than {1} bytes", m_host, MAX_HEADER_SIZE)));
  }
}

void HttpFileInputStream::readChunkEnd() {
  // The CRLF after the chunk's data.
  char c;
  int got = m_connection->recv(&c, 1);
  if (got == 1 && c == '\r') got = m_connection->recv(&c, 1);
  if (got != 1) {
    throwCutShort();
  } else if (c != '\n') {
    lang::throwError(io::IOException(lang::Format("Missing end of chunk in HTTP reply from {0}", m_host)));
  }
}

int HttpFileInputStream::readChunked(char* data, int count) {
  int total = 0;
  while (total < count && !m_bodyDone) {
    if (m_chunkLeft == 0) {
      readChunkSize();
      continue;
    }
    int want = count - total < m_chunkLeft ? count - total : m_chunkLeft;
    int got = m_connection->recv(data + total, want);
    total += got;
    m_chunkLeft -= got;
    if (got < want) {
      throwCutShort();  // the server closed inside a chunk
    } else if (m_chunkLeft == 0) {
      readChunkEnd();
    }
  }
  return total;
}

int HttpFileInputStream::read(void* data, int count) {
  if (count <= 0) return 0;
  if (m_chunked) return m_bodyDone ? 0 : readChunked(static_cast<char*>(data), count);
  if (m_bodyLeft == 0) return 0;
  if (m_bodyLeft > 0 && count > m_bodyLeft) count = m_bodyLeft;
  int got = m_bodyDone ? 0 : m_connection->recv(static_cast<char*>(data), count);
  if (got < count) m_bodyDone = true;  // the server has closed
  if (m_bodyLeft > 0) {
    m_bodyLeft -= got;
    if (m_bodyDone && m_bodyLeft > 0) throwCutShort();
  }
  return got;
}

bool HttpFileInputStream::seek(int, SeekMode) { return false; }

int HttpFileInputStream::available() const { return m_contentLength; }

lang::String HttpFileInputStream::toString() const { return lang::String(); }

}  // namespace net
