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

# game_patched_sources(NAME SOURCE dir PATCHES dir DESTINATION dir FOLDERS folder...): the folders of a Debian
# source package (SOURCE) with the patch series in PATCHES applied, in the order of its file "series", written
# into DESTINATION with game_write_file. The patches apply with `patch -p1` to the package's root and must apply
# exactly, without fuzz: one that does not fails the configure by its name. They are applied to a fresh copy
# in the build tree at each configure, so the package's own files are never changed.
function(game_patched_sources name)
  cmake_parse_arguments(ARG "" "SOURCE;PATCHES;DESTINATION" "FOLDERS" ${ARGN})
  find_program(GAME_PATCH_PROGRAM patch)
  if(NOT GAME_PATCH_PROGRAM)
    message(FATAL_ERROR "${name}: the program patch is needed to apply ${ARG_PATCHES}; run bootstrap.sh first")
  endif()
  set(stage "${CMAKE_BINARY_DIR}/deps/${name}.patching")
  file(REMOVE_RECURSE "${stage}")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(COPY "${ARG_SOURCE}/${folder}" DESTINATION "${stage}")
  endforeach()
  file(STRINGS "${ARG_PATCHES}/series" series REGEX "^[^#]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_PATCHES}/series")
  foreach(patch IN LISTS series)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_PATCHES}/${patch}")
    execute_process(
      COMMAND "${GAME_PATCH_PROGRAM}" -p1 --fuzz=0 --batch --forward --no-backup-if-mismatch -i "${ARG_PATCHES}/${patch}"
      WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      message(FATAL_ERROR "${name}: the patch ${patch} does not apply to ${ARG_SOURCE}:\n${output}")
    endif()
  endforeach()
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE files RELATIVE "${stage}" "${stage}/${folder}/*")
    foreach(file IN LISTS files)
      file(READ "${stage}/${file}" text)
      game_write_file("${ARG_DESTINATION}/${file}" "${text}")
      if(EXISTS "${ARG_SOURCE}/${file}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ARG_SOURCE}/${file}")
      endif()
    endforeach()
  endforeach()
  file(REMOVE_RECURSE "${stage}")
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
