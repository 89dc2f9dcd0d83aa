# The LZMA SDK's C 7z decoder from the Debian source package: the archive database, LZMA, LZMA2 and the
# branch filters.

set(_lzma_src "${GAME_DEPS_DIR}/lzma/C")
if(NOT EXISTS "${_lzma_src}/7z.h")
  message(FATAL_ERROR "LZMA SDK sources not found in ${_lzma_src}; run bootstrap.sh first")
endif()

set(_lzma_sources "")
foreach(f 7zAlloc 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zIn 7zStream Bcj2 Bra Bra86 BraIA64 CpuArch Lzma2Dec LzmaDec)
  list(APPEND _lzma_sources "${_lzma_src}/${f}.c")
endforeach()
add_library(lzma7z STATIC ${_lzma_sources})
target_include_directories(lzma7z SYSTEM PUBLIC "${_lzma_src}")
game_third_party(lzma7z)
if(GAME_SANITIZE)
  # The decoder reads unaligned words on purpose on processors that allow it (x86).
  target_compile_options(lzma7z PRIVATE -fno-sanitize=alignment)
endif()
