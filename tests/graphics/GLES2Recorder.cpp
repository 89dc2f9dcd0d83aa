/*
 * Defines the recording GL entry points and the Recorder that reads what they record. The state is
 * file-global: s_active switches recording on and s_calls holds the calls, so all Recorder objects
 * share one list. Any constructor clears and starts recording, and any destructor or stop() ends
 * it. Each wrapped entry point records its call when active, then looks up the real function once
 * through dlsym and calls it. glCreateShader and glCreateProgram also remember the name they
 * return, whether or not recording is on.
 */
#include "GLES2Recorder.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <initializer_list>

namespace gltest {

namespace {

// Whether calls are being recorded. It is shared by every Recorder.
bool s_active = false;
// Every call recorded since the last clear, in call order.
std::vector<Call> s_calls;
// The value glCreateShader returned last. It is set even while no recorder is active.
unsigned s_lastShader = 0;
unsigned s_lastProgram = 0;

void record(const char* name, std::initializer_list<double> args) {
  // Calls made while inactive are dropped. Arguments arrive already converted to doubles.
  if (s_active) s_calls.push_back(Call{name, std::vector<double>(args)});
}

/// The real GL entry point of that name, found behind the definitions of this executable.
template <class F>
F real(F, const char* name) {
  // RTLD_NEXT finds the next definition of the name after this executable, in the loaded GL
  // library. The first parameter only carries the function type F and is never used.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

Recorder::Recorder() {
  // Clearing first makes each new recorder start with an empty list, even if an earlier one is
  // still alive.
  s_calls.clear();
  s_active = true;
}
// This ends recording for every recorder, not only this one.
Recorder::~Recorder() { s_active = false; }
void Recorder::stop() { s_active = false; }
void Recorder::clear() { s_calls.clear(); }
const std::vector<Call>& Recorder::calls() const { return s_calls; }
int Recorder::count(const std::string& name) const {
  int n = 0;
  // The comparison gives 0 or 1, so adding it counts the matches.
  for (const Call& call : s_calls) n += call.name == name;
  return n;
}
std::vector<Call> Recorder::of(const std::string& name) const {
  std::vector<Call> found;
  for (const Call& call : s_calls)
    if (call.name == name) found.push_back(call);
  return found;
}

unsigned lastCreatedShader() { return s_lastShader; }
unsigned lastCreatedProgram() { return s_lastProgram; }

}  // namespace gltest

using gltest::real;
using gltest::record;

// Each entry point records its call and forwards to the GL library.
#define GLTEST_FORWARD(NAME, PARAMS, ARGS, ...)                               \
  extern "C" GL_APICALL void GL_APIENTRY NAME PARAMS {                        \
    record(#NAME, {__VA_ARGS__});                                             \
    static auto forward = real(static_cast<decltype(&NAME)>(nullptr), #NAME); \
    forward ARGS;                                                             \
  }

// The trailing macro arguments are what gets recorded. Pointer parameters, such as the pixels of
// glTexImage2D, are forwarded but not recorded. The static forward is resolved on the first call
// only.
GLTEST_FORWARD(glEnable, (GLenum cap), (cap), double(cap))
GLTEST_FORWARD(glDisable, (GLenum cap), (cap), double(cap))
GLTEST_FORWARD(glCullFace, (GLenum mode), (mode), double(mode))
GLTEST_FORWARD(glFrontFace, (GLenum mode), (mode), double(mode))
GLTEST_FORWARD(glDepthMask, (GLboolean flag), (flag), double(flag))
GLTEST_FORWARD(glDepthFunc, (GLenum func), (func), double(func))
GLTEST_FORWARD(glBlendEquation, (GLenum mode), (mode), double(mode))
GLTEST_FORWARD(glBlendFunc, (GLenum s, GLenum d), (s, d), double(s), double(d))
GLTEST_FORWARD(glUseProgram, (GLuint program), (program), double(program))
GLTEST_FORWARD(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), double(x), double(y), double(w),
               double(h))
GLTEST_FORWARD(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), double(x), double(y), double(w),
               double(h))
GLTEST_FORWARD(glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), r, g, b, a)
GLTEST_FORWARD(glClear, (GLbitfield mask), (mask), double(mask))
GLTEST_FORWARD(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), double(r), double(g),
               double(b), double(a))
GLTEST_FORWARD(glLineWidth, (GLfloat width), (width), width)
GLTEST_FORWARD(glActiveTexture, (GLenum unit), (unit), double(unit))
GLTEST_FORWARD(glBindTexture, (GLenum target, GLuint texture), (target, texture), double(target), double(texture))
GLTEST_FORWARD(glBindFramebuffer, (GLenum target, GLuint fb), (target, fb), double(target), double(fb))
GLTEST_FORWARD(glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param), double(target),
               double(pname), double(param))
GLTEST_FORWARD(glPixelStorei, (GLenum pname, GLint param), (pname, param), double(pname), double(param))
GLTEST_FORWARD(glTexImage2D,
               (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum format,
                GLenum type, const void* pixels),
               (target, level, internalFormat, w, h, border, format, type, pixels), double(target), double(level),
               double(internalFormat), double(w), double(h), double(border), double(format), double(type))
GLTEST_FORWARD(glTexSubImage2D,
               (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                const void* pixels),
               (target, level, x, y, w, h, format, type, pixels), double(target), double(level), double(x), double(y),
               double(w), double(h), double(format), double(type))
GLTEST_FORWARD(glCompressedTexImage2D,
               (GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border, GLsizei size,
                const void* data),
               (target, level, format, w, h, border, size, data), double(target), double(level), double(format),
               double(w), double(h), double(border), double(size))
GLTEST_FORWARD(glUniform1f, (GLint location, GLfloat x), (location, x), double(location), x)
GLTEST_FORWARD(glUniform1i, (GLint location, GLint x), (location, x), double(location), double(x))
GLTEST_FORWARD(glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (location, x, y, z, w),
               double(location), x, y, z, w)

extern "C" GL_APICALL void GL_APIENTRY glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                                          const GLfloat* value) {
  if (gltest::s_active) {
    gltest::Call call{"glUniformMatrix4fv", {double(location), double(count), double(transpose)}};
    // Each matrix adds 16 floats after location, count and transpose, so count 2 adds 32 values.
    for (int i = 0; i < 16 * count; ++i) call.args.push_back(value[i]);
    gltest::s_calls.push_back(call);
  }
  // The call is forwarded to GL whether or not it was recorded.
  static auto forward = real(static_cast<decltype(&glUniformMatrix4fv)>(nullptr), "glUniformMatrix4fv");
  forward(location, count, transpose, value);
}

extern "C" GL_APICALL GLuint GL_APIENTRY glCreateShader(GLenum type) {
  static auto forward = real(static_cast<decltype(&glCreateShader)>(nullptr), "glCreateShader");
  // The real call runs first, because the name it returns is what gets remembered.
  gltest::s_lastShader = forward(type);
  record("glCreateShader", {double(type)});
  return gltest::s_lastShader;
}

extern "C" GL_APICALL GLuint GL_APIENTRY glCreateProgram(void) {
  static auto forward = real(static_cast<decltype(&glCreateProgram)>(nullptr), "glCreateProgram");
  gltest::s_lastProgram = forward();
  // glCreateProgram is recorded with no arguments, and only after the real call has returned.
  record("glCreateProgram", {});
  return gltest::s_lastProgram;
}
