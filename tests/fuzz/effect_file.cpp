// Effect files: the text of an effect file through the reader's stages without GL. First the #include
// expansion, against a scratch folder holding two small files to include; then the tokens and the parse into
// a material of no context. The parse places the effect in a folder that does not exist, so that no GLSL
// source named by a pass can be read: every pass stops before compiling or linking, and GL is never called.
#include <gr/gles2/GLES2_EffectParser.h>
#include <gr/gles2/GLES2_Shader.h>
#include <lang/Array.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string scratch;
lang::Ptr<gr::GLES2_Shader> material;

void writeFile(const std::string& path, const char* text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

void removeScratch() {
  for (const char* name : {"/empty.fx", "/a.fxh", "/b.glsl"}) std::remove((scratch + name).c_str());
  rmdir(scratch.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/effect-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  scratch = pattern;
  writeFile(scratch + "/empty.fx", "");
  writeFile(scratch + "/a.fxh", "technique T {\n#include \"b.glsl\"\n}\n");
  writeFile(scratch + "/b.glsl", "pass P { EnableBlending = TRUE ; }\n");
  std::atexit(removeScratch);
  // An effect of no technique and no context, which every input is parsed into afresh.
  material = new gr::GLES2_Shader(nullptr, "fuzz", (scratch + "/empty.fx").c_str(), 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  lang::Array<char> text(int(size) + 1);
  if (size) std::memcpy(text.data(), data, size);
  text[int(size)] = 0;

  try {
    lang::Array<char> expanded(text);
    gr::GLES2_EffectParser::parseIncludes(expanded, (scratch + "/fuzz.fx").c_str());
  } catch (const lang::Exception&) {
  }

  try {
    lang::Array<lang::String> tokens;
    lang::Array<int> lines;
    gr::GLES2_EffectParser::tokenize(text.data(), tokens, lines);
    gr::GLES2_EffectParser::parse(nullptr, "/nonexistent-effect-folder/fuzz.fx", tokens, lines, material);
  } catch (const lang::Exception&) {
  }
  material->reset();
  return 0;
}
