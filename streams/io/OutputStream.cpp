#include <io/OutputStream.h>

namespace io {

OutputStream::~OutputStream() {}

}  // namespace io
