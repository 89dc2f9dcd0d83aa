# Helpers shared by the subsystems' CMakeLists: warnings for our own code, third-party code quiet, and files
# written at configure time.

# game_write_file(PATH TEXT): writes the text to the file unless it already holds exactly that text, so that a
# new configure leaves its time stamp alone and rebuilds nothing that depends on it.
function(game_write_file path text)
  if(ARGC GREATER 2)
    message(FATAL_ERROR "game_write_file(${path}): the text must be one argument")
  endif()
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

function(game_own_code target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(game_third_party target)
  target_compile_options(${target} PRIVATE -w)
endfunction()

# game_subsystem(NAME DEPENDS lib...): one static library from every .cpp under the calling folder; the
# folder is the include root (code includes <lang/String.h>, <io/InputStream.h>, ...).
function(game_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  game_own_code(${name})
endfunction()
