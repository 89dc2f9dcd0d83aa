// The time service's reply body (`ServerTimeRequest::parse`): "&"-separated key=value pieces, up to the first
// zero byte as the exchange hands it over. The HTTP reply around it is the http_reply target's.

#include <ServerTimeRequest.h>
#include <lang/Exception.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  try {
    ServerTimeRequest::parse(body.c_str());
  } catch (const lang::Exception&) {
  }
  return 0;
}
