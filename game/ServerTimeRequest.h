#pragma once

// The exchange with a time service: one HTTP GET whose reply body is key=value pairs joined by "&"
// ("year=2013&month=5&day=3&hour=12&minutes=30&seconds=15&tz=0&dst=0"), bounded in time so that the frame
// that asks never waits longer than the time-out.

#include <lang/String.h>

class ServerTimeRequest {
 public:
  /// How long a request may keep its caller waiting, in milliseconds, unless the caller gives another.
  static constexpr int DEFAULT_TIMEOUT_MS = 5000;
  /// The longest reply body accepted, in bytes; a time reply is a few dozen.
  static constexpr int MAX_BODY_BYTES = 4096;

  /// The six values of a reply; 0 for a key the reply lacks.
  struct Time {
    float year = 0;
    float month = 0;
    float day = 0;
    float hour = 0;
    float minutes = 0;
    float seconds = 0;
  };

  /// The reply body of a GET of url (no "User-Agent" header), up to its first zero byte. The exchange (name
  /// lookup, connection, request, reply) runs on a thread of its own, which the caller waits for at most
  /// timeoutMs milliseconds; past that the caller goes on and the thread's result is dropped when it ends.
  /// Throws lang::Exception: "Time service {0} did not answer within {1} ms", "Time service {0} sent no
  /// Content-Length", "Time service {0} sent a body of {1} bytes, more than {2}", and the errors of the
  /// HTTP stream ("Missing filename in url {0}", connection failures, a body cut short).
  static lang::String fetch(const lang::String& url, int timeoutMs);

  /// The values of a reply body. The body splits at every "&" into pieces (empty ones count), whose number
  /// must be a multiple of four, else lang::Exception "Malformed response" is thrown. A piece "key=value"
  /// whose key is "year", "month", "day", "hour", "minutes" or "seconds" sets that value (a later piece
  /// replaces an earlier one) with the C library's decimal conversion (the longest numeric prefix; 0 when
  /// there is none); other keys, and pieces without "=", are passed over.
  static Time parse(const lang::String& body);
};
