# Lua 5.1 from the Debian source package, compiled as C++ so that errors travel as C++ exceptions through
# native frames, with the engine's changes to its sources: the patch series in cmake/patches/lua5.1, one
# concern a patch, each headed by what it changes and why (single-precision numbers, no loading of compiled
# modules, defined integer conversions, jump lists, table growth, print, the library's work counted for the
# engine's limits, the pattern matcher's depth, coroutines under their resumer's hook, unwinding errors,
# finalizers within the limits).

set(_lua_src "${GAME_DEPS_DIR}/lua5.1")
if(NOT EXISTS "${_lua_src}/src/luaconf.h")
  message(FATAL_ERROR "Lua 5.1 sources not found in ${_lua_src}; run bootstrap.sh first")
endif()

game_patched_sources(lua5.1 SOURCE "${_lua_src}" PATCHES "${CMAKE_CURRENT_LIST_DIR}/patches/lua5.1"
                     DESTINATION "${CMAKE_BINARY_DIR}/deps/lua5.1" FOLDERS src)
set(_lua_dir "${CMAKE_BINARY_DIR}/deps/lua5.1/src")

# Debian's luaconf.h takes the multiarch triplet for its module paths from a generated header.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_lua_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_lua_multiarch "${CMAKE_SYSTEM_PROCESSOR}-linux-gnu")
endif()
game_write_file("${_lua_dir}/lua5.1-deb-multiarch.h" "#define DEB_HOST_MULTIARCH \"${_lua_multiarch}\"\n")

set(_lua_core lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser lstate lstring ltable
    ltm lundump lvm lzio lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
set(_lua_sources "")
foreach(f ${_lua_core})
  list(APPEND _lua_sources "${_lua_dir}/${f}.c")
endforeach()
set_source_files_properties(${_lua_sources} PROPERTIES LANGUAGE CXX)

add_library(lua51 STATIC ${_lua_sources})
target_include_directories(lua51 SYSTEM PUBLIC "${_lua_dir}")
target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX)
target_link_libraries(lua51 PUBLIC m)
game_third_party(lua51)
