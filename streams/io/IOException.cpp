#include <io/IOException.h>

namespace io {

IOException::IOException() {}

IOException::IOException(lang::Format const& message) : lang::Exception(message) {}

}  // namespace io
