# Box2D from the Debian source package, with the patch series in cmake/patches/box2d: the game's tuning
# (linear slop 0.05, time to sleep 0.25 s, linear sleep tolerance 0.1, and the maximum translation per step
# held in the run-time variables b2_maxTranslation and b2_maxTranslationSquared, initially 2.0 and 4.0,
# instead of constants), and a larger stack allocator whose blocks are aligned.

set(_b2_src "${GAME_DEPS_DIR}/box2d")
if(NOT EXISTS "${_b2_src}/include/box2d/b2_common.h")
  message(FATAL_ERROR "Box2D sources not found in ${_b2_src}; run bootstrap.sh first")
endif()

set(_b2_dir "${CMAKE_BINARY_DIR}/deps/box2d")
game_patched_sources(box2d SOURCE "${_b2_src}" PATCHES "${CMAKE_CURRENT_LIST_DIR}/patches/box2d" DESTINATION "${_b2_dir}"
                     FOLDERS include src)

file(GLOB_RECURSE _b2_sources "${_b2_dir}/src/*.cpp")
list(FILTER _b2_sources EXCLUDE REGEX "/rope/")
add_library(box2d STATIC ${_b2_sources})
target_include_directories(box2d SYSTEM PUBLIC "${_b2_dir}/include")
target_include_directories(box2d PRIVATE "${_b2_dir}/src")
game_third_party(box2d)
if(GAME_SANITIZE OR GAME_FUZZ)
  # b2Joint::Destroy reads the joint's type after running its destructor, while the memory is still the
  # joint's; the dynamic type check of the undefined-behaviour sanitizer would stop there.
  target_compile_options(box2d PRIVATE -fno-sanitize=vptr)
endif()
