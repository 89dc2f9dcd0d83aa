# The 7z decoder: the C sources of the maintained LZMA SDK that Debian's `7zip` source package carries (the
# archive database reader, LZMA, LZMA2, and the branch and delta filters). PPMd is left out, as the SDK's
# own extract-only build leaves it out by default; the engine's allocators replace the SDK's 7zAlloc.c.

set(_lzma_src "${GAME_DEPS_DIR}/7zip/C")
if(NOT EXISTS "${_lzma_src}/7zArcIn.c")
  message(FATAL_ERROR "7-Zip's C sources not found in ${_lzma_src}; run bootstrap.sh first")
endif()

# The reader is written against the interface of 7-Zip 23 and later (const stream interfaces, CLookToRead2).
file(STRINGS "${_lzma_src}/7zVersion.h" _lzma_major REGEX "^#define MY_VER_MAJOR [0-9]+")
string(REGEX REPLACE ".* ([0-9]+)$" "\\1" _lzma_major "${_lzma_major}")
if(_lzma_major LESS 23)
  message(FATAL_ERROR "7-Zip's C sources in ${_lzma_src} are version ${_lzma_major}; the 7z reader needs 23 or "
                      "later: remove ${GAME_DEPS_DIR}/7zip.ready and run bootstrap.sh")
endif()

set(_lzma_sources "")
foreach(f 7zArcIn 7zBuf 7zCrc 7zCrcOpt 7zDec 7zStream Bcj2 Bra Bra86 BraIA64 CpuArch Delta Lzma2Dec LzmaDec)
  list(APPEND _lzma_sources "${_lzma_src}/${f}.c")
endforeach()
add_library(lzma7z STATIC ${_lzma_sources})
target_include_directories(lzma7z SYSTEM PUBLIC "${_lzma_src}")
game_third_party(lzma7z)
if(GAME_SANITIZE OR GAME_FUZZ)
  # The decoder reads unaligned words on purpose on processors that allow it (x86).
  target_compile_options(lzma7z PRIVATE -fno-sanitize=alignment)
endif()
