# Lua 5.1 from the Debian source package, built the way the engine needs it:
#  - compiled as C++, so that errors travel as C++ exceptions through native frames;
#  - numbers are single-precision floats, written with "%.6g";
#  - loading of compiled modules is switched off.
# The sources are copied into the build tree and the settings are applied to the copied luaconf.h.

set(_lua_src "${GAME_DEPS_DIR}/lua5.1/src")
if(NOT EXISTS "${_lua_src}/luaconf.h")
  message(FATAL_ERROR "Lua 5.1 sources not found in ${_lua_src}; run bootstrap.sh first")
endif()

set(_lua_dir "${CMAKE_BINARY_DIR}/deps/lua5.1")
file(GLOB _lua_files "${_lua_src}/*.c" "${_lua_src}/*.h")
file(COPY ${_lua_files} DESTINATION "${_lua_dir}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lua_src}/luaconf.h")

file(READ "${_lua_src}/luaconf.h" _conf)
function(_lua_conf_replace from to)
  string(FIND "${_conf}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "luaconf.h: expected text not found: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" _conf "${_conf}")
  set(_conf "${_conf}" PARENT_SCOPE)
endfunction()
_lua_conf_replace("#define LUA_NUMBER_DOUBLE\n" "/* numbers are single-precision floats */\n")
_lua_conf_replace("#define LUA_NUMBER	double" "#define LUA_NUMBER	float")
_lua_conf_replace("#define LUA_NUMBER_SCAN		\"%lf\"" "#define LUA_NUMBER_SCAN		\"%f\"")
_lua_conf_replace("#define LUA_NUMBER_FMT		\"%.14g\"" "#define LUA_NUMBER_FMT		\"%.6g\"")
_lua_conf_replace("#define lua_str2number(s,p)	strtod((s), (p))" "#define lua_str2number(s,p)	strtof((s), (p))")
_lua_conf_replace("#define luai_nummod(a,b)	((a) - floor((a)/(b))*(b))"
                  "#define luai_nummod(a,b)	((a) - floorf((a)/(b))*(b))")
_lua_conf_replace("#define luai_numpow(a,b)	(pow(a,b))" "#define luai_numpow(a,b)	(powf(a,b))")
# No dlopen: compiled modules cannot be loaded.
_lua_conf_replace("#define LUA_DL_DLOPEN\n" "/* loading of compiled modules is switched off */\n")
# Debian's luaconf.h takes the multiarch triplet for its module paths from a generated header.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_lua_multiarch "${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_lua_multiarch "${CMAKE_SYSTEM_PROCESSOR}-linux-gnu")
endif()
file(WRITE "${_lua_dir}/lua5.1-deb-multiarch.h.new" "#define DEB_HOST_MULTIARCH \"${_lua_multiarch}\"\n")
file(COPY_FILE "${_lua_dir}/lua5.1-deb-multiarch.h.new" "${_lua_dir}/lua5.1-deb-multiarch.h" ONLY_IF_DIFFERENT)
file(WRITE "${_lua_dir}/luaconf.h.new" "${_conf}")
file(COPY_FILE "${_lua_dir}/luaconf.h.new" "${_lua_dir}/luaconf.h" ONLY_IF_DIFFERENT)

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
