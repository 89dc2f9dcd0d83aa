#include <gr/Shader.h>

#include <cstring>

namespace gr {

namespace {

// Entries follow ParamType order, so an enum value indexes its own name; a change to the enum
// needs the same change here.
const char* const PARAM_NAMES[Shader::PARAM_COUNT] = {
    "NONE",    "CAMERAP", "WORLDTM", "VIEWTM",  "VIEWTMINV", "VIEWPROJTM", "PROJTM",  "TOTALTM", "BONEWORLDTM",
    "TIME",    "LIGHTP0", "LIGHTP1", "LIGHTP2", "LIGHTP3",   "LIGHTP4",    "LIGHTP5", "LIGHTP6", "LIGHTP7",
    "LIGHTC0", "LIGHTC1", "LIGHTC2", "LIGHTC3", "LIGHTC4",   "LIGHTC5",    "LIGHTC6", "LIGHTC7"};

}  // namespace

const char* Shader::toString(ParamType param) { return param >= 0 && param < PARAM_COUNT ? PARAM_NAMES[param] : ""; }

Shader::ParamType Shader::toParamType(const char* name) {
  for (int i = 0; i < PARAM_COUNT; ++i)
    if (name && std::strcmp(name, PARAM_NAMES[i]) == 0) return ParamType(i);
  return NONE;
}

}  // namespace gr
