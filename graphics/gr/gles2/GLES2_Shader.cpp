/*
 * Implements a material: named techniques made of passes, plus named float, vector, matrix,
 * matrix-array and texture parameters kept in linear lists. The effect parser fills the techniques
 * through addTechnique and addProperty. The setters only record values, and beginPass pushes every
 * recorded value into the pass's GL program after making the pass current. When the material
 * sorts, some setters also copy the eye, world transform or bones into the context for
 * GLES2_Primitive::render. begin flushes the context's 2D batch before any pass changes GL state.
 */
#include <gr/GraphicsException.h>
#include <gr/Texture.h>
#include <gr/gles2/GLES2_Context.h>
#include <gr/gles2/GLES2_EffectParser.h>
#include <gr/gles2/GLES2_Pass.h>
#include <gr/gles2/GLES2_RenderBatcher.h>
#include <gr/gles2/GLES2_Shader.h>
#include <gr/gles2/GLES2_Shader_Platform.h>
#include <gr/gles2/GLES2_Texture.h>
#include <lang/Integer.h>
#include <lang/throwError.h>

#include <cstring>

using lang::Array;
using lang::Format;
using lang::String;
using math::float4;
using math::float4x4;

namespace gr {

namespace {

/// The entry of that name, null when there is none.
template <class T>
lang::Tuple<Array<char>, T>* findParameter(Array<lang::Tuple<Array<char>, T>>& list, const char* name) {
  // Linear scan by strcmp, so the cost of each lookup grows with the number of parameters of that
  // kind.
  for (auto& entry : list)
    if (std::strcmp(entry.first.data(), name) == 0) return &entry;
  return nullptr;
}

/// The entry of that name, appended (with a copy of the name and its NUL) when there is none.
template <class T>
T& parameter(Array<lang::Tuple<Array<char>, T>>& list, const char* name) {
  if (auto* entry = findParameter(list, name)) return entry->second;
  const int length = int(std::strlen(name));
  list.add(lang::Tuple<Array<char>, T>());
  Array<char>& copy = list.last().first;
  // The name is stored with its NUL, so the key's data() can be passed as a C string to the
  // program setters in beginPass.
  copy.resize(length + 1);
  std::memcpy(copy.data(), name, size_t(length + 1));
  return list.last().second;
}

bool isEmptyName(const char* name) { return name == nullptr || *name == 0; }

}  // namespace

GLES2_Shader::GLES2_Shader(GLES2_Context* context, const String& name, const String& path, int flags)
    : m_link(context ? context->link() : nullptr),
      m_name(name),
      m_filePath(path),
      m_flags(flags),
      m_sort(SORT_NONE),
      m_priority(0),
      m_currentTechnique(0),
      m_currentPass(nullptr),
      m_enabled(false) {
  // If readEffect throws, the exception escapes the constructor and the material is never enabled.
  GLES2_EffectParser::readEffect(context, name, path, this);
  m_enabled = true;
}

GLES2_Shader::GLES2_Shader(const GLES2_Shader& other)
    : Shader(),
      m_flags(0),
      m_sort(SORT_NONE),
      m_priority(0),
      m_currentTechnique(0),
      m_currentPass(nullptr),
      m_enabled(false) {
  copyFrom(other);
}

void GLES2_Shader::copyFrom(const GLES2_Shader& other) {
  if (&other == this) return;
  // The context link is shared and the parameter lists are copied entry by entry.
  m_link = other.m_link;
  m_name = other.m_name;
  m_filePath = other.m_filePath;
  m_flags = other.m_flags;
  m_sort = other.m_sort;
  m_priority = other.m_priority;
  m_currentTechnique = other.m_currentTechnique;
  // A pass under way belongs to the source, not to the copy.
  m_currentPass = nullptr;
  m_enabled = other.m_enabled;
  m_floats = other.m_floats;
  m_vectors = other.m_vectors;
  m_matrices = other.m_matrices;
  m_matrixArrays = other.m_matrixArrays;
  m_textures = other.m_textures;
  // Techniques are rebuilt with cloned passes, so the copy gets its own render-state blocks but
  // shares each pass's GL program.
  m_techniques.clear();
  for (const lang::Ptr<GLES2_Technique>& source : other.m_techniques) {
    lang::Ptr<GLES2_Technique> technique = new GLES2_Technique(source->name());
    for (int i = 0; i < source->passes(); ++i) technique->addPass(source->getPass(i)->clone());
    m_techniques.add(technique);
  }
}

GLES2_Shader::~GLES2_Shader() {
  // A pending batch that names this material cannot be drawn any more (drawing would count the material
  // again while it is being destroyed): it is dropped.
  GLES2_Context* owner = context();
  if (owner && owner->getBatcher()->getShader() == this) owner->getBatcher()->reset();
}

Shader* GLES2_Shader::clone() const { return new GLES2_Shader(*this); }

void GLES2_Shader::setTechnique(const char* name) {
  // An empty or null name selects the technique called "Default".
  if (isEmptyName(name)) name = "Default";
  for (int i = 0; i < m_techniques.size(); ++i) {
    if (m_techniques[i]->name() == name) {
      // The index is stored as a signed char; -1 means no technique.
      m_currentTechnique = (signed char)i;
      m_enabled = true;
      return;
    }
  }
  // An unknown name disables the material, so begin returns 0 passes until a known technique is
  // set.
  m_currentTechnique = -1;
  m_enabled = false;
}

bool GLES2_Shader::hasTechnique(const char* name) {
  // Unlike setTechnique, an empty name is not mapped to "Default" here.
  if (isEmptyName(name)) return false;
  for (const lang::Ptr<GLES2_Technique>& technique : m_techniques)
    if (technique->name() == name) return true;
  return false;
}

void GLES2_Shader::setTexture(ParamType param, BaseTexture* texture) { setTexture(toString(param), texture); }

void GLES2_Shader::setTexture(const char* name, BaseTexture* texture) { parameter(m_textures, name) = texture; }

void GLES2_Shader::setMatrix(ParamType param, const float4x4& value) {
  GLES2_Context* owner = context();
  // The world transform goes to the context only while this material sorts, since only the sort
  // reads it.
  if (owner && m_sort != SORT_NONE && param == WORLDTM) owner->sortWorldTransform() = value;
  setMatrix(toString(param), value);
}

void GLES2_Shader::setMatrix(const char* name, const float4x4& value) { parameter(m_matrices, name) = value; }

void GLES2_Shader::setMatrixArray(ParamType param, float4x4** matrices, int count) {
  GLES2_Context* owner = context();
  // Bones are copied to the context for every sorting mode except insideout; render calls
  // sortInsideOut without bones.
  if (owner && m_sort != SORT_NONE && m_sort != SORT_INSIDEOUT && param == BONEWORLDTM) {
    Array<float4x4>& bones = owner->boneMatrices();
    bones.resize(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) bones[i] = *matrices[i];
  }
  setMatrixArray(toString(param), matrices, count);
}

void GLES2_Shader::setMatrixArray(const char* name, float4x4** matrices, int count) {
  Array<float4x4>& values = parameter(m_matrixArrays, name);
  // A negative count stores an empty array.
  values.resize(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) values[i] = *matrices[i];
}

void GLES2_Shader::setVector(ParamType param, const float4& value) {
  GLES2_Context* owner = context();
  if (owner && m_sort != SORT_NONE && param == CAMERAP) owner->sortEyePosition() = value;
  setVector(toString(param), value);
}

void GLES2_Shader::setVector(const char* name, const float4& value) { parameter(m_vectors, name) = value; }

void GLES2_Shader::setFloat(ParamType param, float value) { setFloat(toString(param), value); }

void GLES2_Shader::setFloat(const char* name, float value) { parameter(m_floats, name) = value; }

BaseTexture* GLES2_Shader::getTexture(const char* name) {
  auto* entry = findParameter(m_textures, name);
  return entry ? entry->second.ptr() : nullptr;
}

float4x4 GLES2_Shader::getMatrix(const char* name) {
  auto* entry = findParameter(m_matrices, name);
  // An unknown name yields the value built from 0.f, not an error; the other getters below do the
  // same.
  return entry ? entry->second : float4x4(0.f);
}

float4 GLES2_Shader::getVector(const char* name) {
  auto* entry = findParameter(m_vectors, name);
  return entry ? entry->second : float4(0.f, 0.f, 0.f, 0.f);
}

float GLES2_Shader::getFloat(const char* name) {
  auto* entry = findParameter(m_floats, name);
  return entry ? entry->second : 0.f;
}

int GLES2_Shader::begin() {
  // A disabled material draws nothing and does not flush the 2D batch.
  if (!m_enabled) return 0;
  // Flushing first lets the pending 2D batch draw with the GL state it was collected under. During
  // the batcher's own draw this call does nothing.
  if (GLES2_Context* owner = context()) owner->getBatcher()->flush();
  if (m_currentTechnique < 0 || m_currentTechnique >= m_techniques.size()) return 0;
  return m_techniques[m_currentTechnique]->passes();
}

void GLES2_Shader::beginPass(int index) {
  GLES2_Technique* technique = nullptr;
  if (m_currentTechnique >= 0 && m_currentTechnique < m_techniques.size()) technique = m_techniques[m_currentTechnique];
  // An index outside the current technique, or a missing technique, throws before any GL state
  // changes.
  if (!technique || index < 0 || index >= technique->passes()) {
    lang::throwError(
        GraphicsException(Format("Material \"{0}\" has no pass {1} in its current technique", m_name, index)));
  }
  m_currentPass = technique->getPass(index);
  // The pass begins first so that its program is current when the uniforms below are set.
  m_currentPass->begin();

  GLES2_Shader_Platform* program = m_currentPass->getPlatformShader();
  for (const auto& entry : m_floats) program->setFloat(entry.first.data(), entry.second);
  for (const auto& entry : m_vectors) program->setVector(entry.first.data(), entry.second);
  for (const auto& entry : m_matrices) program->setMatrix(entry.first.data(), entry.second);
  // Texture units follow the list order: the third texture entry uses unit 2.
  int unit = 0;
  for (const auto& entry : m_textures) {
    BaseTexture* texture = entry.second.ptr();
    GLES2_Texture* texture2D = nullptr;
    // Only CLASSID_TEXTURE objects are passed as 2D textures; any other texture kind reaches the
    // program as null.
    if (texture && texture->classId() == CLASSID_TEXTURE) texture2D = static_cast<GLES2_Texture*>(texture);
    program->setTexture(entry.first.data(), texture2D, unit++);
  }
  for (const auto& entry : m_matrixArrays)
    program->setMatrixArray(entry.first.data(), entry.second.data(), entry.second.size());
}

void GLES2_Shader::endPass() {
  GLES2_Pass* pass = m_currentPass;
  // The current pass is cleared before ending, so a throw from end still leaves no pass under way.
  m_currentPass = nullptr;
  if (!pass) return;
  try {
    pass->end();
  } catch (const GraphicsException& e) {
    // The pass's GraphicsException is thrown again with the material name added to its message.
    lang::throwError(GraphicsException(
        Format("Rendering material \"{0}\" failed!\nReason: {1}\n", m_name, e.getMessage().format())));
  }
}

void GLES2_Shader::addTechnique(GLES2_Technique* technique) { m_techniques.add(technique); }

void GLES2_Shader::addProperty(const String& key, const String& value) {
  const String lower = key.toLowerCase();
  if (lower == "priority") {
    // Parsed as an integer, then narrowed to signed char.
    m_priority = (signed char)lang::Integer::parse(value.c_str());
  } else if (lower == "sort") {
    // The word order must match SortType: "none" gives 0, "outsidein" gives 4.
    static const char* const words[] = {"none", "backtofront", "fronttoback", "insideout", "outsidein"};
    const String word = value.toLowerCase();
    for (int i = 0; i < int(sizeof(words) / sizeof(words[0])); ++i) {
      if (word == words[i]) {
        m_sort = SortType(i);
        return;
      }
    }
    // Matching is case-insensitive; any other word throws.
    lang::throwError(GraphicsException(Format("Unknown sort mode {0}", value)));
  } else {
    lang::throwError(GraphicsException(Format("Unknown property for shader: {0}", key)));
  }
}

void GLES2_Shader::reset() {
  m_enabled = false;
  // After this, begin returns 0 until reload reads the effect again.
  m_techniques.clear();
  m_currentTechnique = 0;
}

void GLES2_Shader::reload(GLES2_Context* context) {
  m_techniques.clear();
  // The material is relinked to the given context before re-parsing, so later sort data goes to
  // that context.
  m_link = context ? context->link() : nullptr;
  GLES2_EffectParser::readEffect(context, m_name, m_filePath, this);
  m_enabled = true;
}

}  // namespace gr
