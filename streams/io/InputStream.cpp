/*
 * Holds the base destructor and the default skip, which discards bytes through the subclass's
 * read.
 */
#include <io/InputStream.h>

namespace io {

InputStream::~InputStream() {}

int InputStream::skip(int count) {
  char buffer[256];
  int total = 0;
  while (total < count) {
    int piece = count - total < static_cast<int>(sizeof(buffer)) ? count - total : static_cast<int>(sizeof(buffer));
    int got = read(buffer, piece);
    // Negative results also end it.
    if (got <= 0) break;
    total += got;
  }
  return total;
}

}  // namespace io
