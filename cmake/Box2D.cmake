# Box2D from the Debian source package, with the game's tuning: linear slop 0.05, time to sleep 0.25 s,
# linear sleep tolerance 0.1, and the maximum translation per step held in the run-time variables
# b2_maxTranslation and b2_maxTranslationSquared (initially 2.0 and 4.0) instead of constants; and with a
# larger stack allocator whose blocks are aligned.

set(_b2_src "${GAME_DEPS_DIR}/box2d")
if(NOT EXISTS "${_b2_src}/include/box2d/b2_common.h")
  message(FATAL_ERROR "Box2D sources not found in ${_b2_src}; run bootstrap.sh first")
endif()

set(_b2_dir "${CMAKE_BINARY_DIR}/deps/box2d")
# The files the build patches are not copied: each is written from its patched text, and only when that text
# changes, so that a new configure recompiles neither Box2D nor the code that includes it.
set(_b2_patched include/box2d/b2_common.h include/box2d/b2_stack_allocator.h src/common/b2_stack_allocator.cpp)
file(COPY "${_b2_src}/include" "${_b2_src}/src" DESTINATION "${_b2_dir}"
     PATTERN b2_common.h EXCLUDE PATTERN b2_stack_allocator.h EXCLUDE PATTERN b2_stack_allocator.cpp EXCLUDE)
foreach(_file IN LISTS _b2_patched)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_b2_src}/${_file}")
endforeach()

# Replaces text in _text (the file being patched, named by _file), failing when the expected text is missing.
function(_b2_replace from to)
  string(FIND "${_text}" "${from}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${_file}: expected text not found: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" _text "${_text}")
  set(_text "${_text}" PARENT_SCOPE)
endfunction()

set(_file include/box2d/b2_common.h)
file(READ "${_b2_src}/${_file}" _text)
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
game_write_file("${_b2_dir}/${_file}" "${_text}")

# The stack allocator hands out blocks one after another in one array; sizes such as 12 bytes per position
# would leave the next block (an array of pointers) misaligned. The array and every block size are aligned
# to 16 bytes.
set(_file include/box2d/b2_stack_allocator.h)
file(READ "${_b2_src}/${_file}" _text)
# Each step takes room for all bodies and contacts of the world from the stack allocator, and what does not
# fit goes to the heap: 512 kB keeps a steady frame of up to about 10,000 bodies off the heap.
_b2_replace("const int32 b2_stackSize = 100 * 1024;	// 100k" "const int32 b2_stackSize = 512 * 1024;")
_b2_replace("const int32 b2_maxStackEntries = 32;"
            "const int32 b2_maxStackEntries = 32;
const int32 b2_stackAlignment = 16;")
_b2_replace("	char m_data[b2_stackSize];" "	alignas(b2_stackAlignment) char m_data[b2_stackSize];")
game_write_file("${_b2_dir}/${_file}" "${_text}")

set(_file src/common/b2_stack_allocator.cpp)
file(READ "${_b2_src}/${_file}" _text)
_b2_replace("	b2StackEntry* entry = m_entries + m_entryCount;
	entry->size = size;"
            "	b2StackEntry* entry = m_entries + m_entryCount;
	size = (size + b2_stackAlignment - 1) & ~(b2_stackAlignment - 1);
	entry->size = size;")
game_write_file("${_b2_dir}/${_file}" "${_text}")

game_write_file("${_b2_dir}/b2_max_translation.cpp"
          "#include \"box2d/b2_common.h\"\nfloat b2_maxTranslation = 2.0f;\nfloat b2_maxTranslationSquared = 4.0f;\n")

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
