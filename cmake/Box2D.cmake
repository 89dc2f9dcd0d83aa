# Box2D from the Debian source package, with the game's tuning: linear slop 0.05, time to sleep 0.25 s,
# linear sleep tolerance 0.1, and the maximum translation per step held in the run-time variables
# b2_maxTranslation and b2_maxTranslationSquared (initially 2.0 and 4.0) instead of constants.

set(_b2_src "${GAME_DEPS_DIR}/box2d")
if(NOT EXISTS "${_b2_src}/include/box2d/b2_common.h")
  message(FATAL_ERROR "Box2D sources not found in ${_b2_src}; run bootstrap.sh first")
endif()

set(_b2_dir "${CMAKE_BINARY_DIR}/deps/box2d")
file(COPY "${_b2_src}/include" "${_b2_src}/src" DESTINATION "${_b2_dir}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_b2_src}/include/box2d/b2_common.h")

file(READ "${_b2_src}/include/box2d/b2_common.h" _common)
function(_b2_replace from to)
  string(FIND "${_common}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "b2_common.h: expected text not found: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" _common "${_common}")
  set(_common "${_common}" PARENT_SCOPE)
endfunction()
_b2_replace("#define b2_linearSlop			(0.005f * b2_lengthUnitsPerMeter)"
            "#define b2_linearSlop			0.05f")
_b2_replace("#define b2_timeToSleep				0.5f" "#define b2_timeToSleep				0.25f")
_b2_replace("#define b2_linearSleepTolerance		(0.01f * b2_lengthUnitsPerMeter)"
            "#define b2_linearSleepTolerance		0.1f")
_b2_replace("#define b2_maxTranslation			(2.0f * b2_lengthUnitsPerMeter)
#define b2_maxTranslationSquared	(b2_maxTranslation * b2_maxTranslation)"
            "/// Set both at run time; the square must stay the square of the first.
extern B2_API float b2_maxTranslation;
extern B2_API float b2_maxTranslationSquared;")
file(WRITE "${_b2_dir}/include/box2d/b2_common.h.new" "${_common}")
file(COPY_FILE "${_b2_dir}/include/box2d/b2_common.h.new" "${_b2_dir}/include/box2d/b2_common.h" ONLY_IF_DIFFERENT)
file(WRITE "${_b2_dir}/b2_max_translation.cpp.new"
     "#include \"box2d/b2_common.h\"\nfloat b2_maxTranslation = 2.0f;\nfloat b2_maxTranslationSquared = 4.0f;\n")
file(COPY_FILE "${_b2_dir}/b2_max_translation.cpp.new" "${_b2_dir}/b2_max_translation.cpp" ONLY_IF_DIFFERENT)

file(GLOB_RECURSE _b2_sources "${_b2_dir}/src/*.cpp")
list(FILTER _b2_sources EXCLUDE REGEX "/rope/")
add_library(box2d STATIC ${_b2_sources} "${_b2_dir}/b2_max_translation.cpp")
target_include_directories(box2d SYSTEM PUBLIC "${_b2_dir}/include")
target_include_directories(box2d PRIVATE "${_b2_dir}/src")
game_third_party(box2d)
if(GAME_SANITIZE OR GAME_FUZZ)
  # b2Joint::Destroy reads the joint's type after running its destructor, while the memory is still the
  # joint's; the dynamic type check of the undefined-behaviour sanitizer would stop there.
  target_compile_options(box2d PRIVATE -fno-sanitize=vptr)
endif()
