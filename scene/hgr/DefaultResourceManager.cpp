/*
 * Caches and loads textures, cube textures and particle-system prototypes through the manager's
 * context, and installs the process-wide manager in Globals. A texture is looked up by its exact
 * name first, then by its base name. The two index readers only record paths under base names, so
 * nothing is loaded until getTexture asks for it.
 */
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <hgr/ParticleSystem.h>
#include <io/FileBundle.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace hgr {

DefaultResourceManager::DefaultResourceManager(gr::Context* context) : m_context(context) {}

// The cached resources go before the context reference, so the context is still held while
// everything created on it is released.
DefaultResourceManager::~DefaultResourceManager() {
  m_textures.clear();
  m_particleSystems.destroy();
  m_cubeTextures.destroy();
  m_context = nullptr;
}

void DefaultResourceManager::set(ResourceManager* manager) { Globals::get()->resourceManager = manager; }

ResourceManager* DefaultResourceManager::get(gr::Context* context) {
  Globals* globals = Globals::get();
  if (!globals->resourceManager) {
    if (!context)
      lang::throwError(lang::Exception(
          lang::Format("No resource manager is installed, and there is no graphics context to create one for.")));
    // Installed before it is returned, so later get() calls, with any context or none, return this
    // same manager.
    globals->resourceManager = new DefaultResourceManager(context);
  }
  return globals->resourceManager;
}

lang::String DefaultResourceManager::baseName(const lang::String& name) { return io::PathName(name).basename(); }

gr::Shader* DefaultResourceManager::getShader(const lang::String& name, int flags) {
  return m_context->createShader(name, flags);
}

gr::Texture* DefaultResourceManager::getTexture(const lang::String& name) {
  {
    TextureResource& entry = m_textures[name];
    if (entry.texture) return entry.texture;
  }
  try {
    lang::Ptr<gr::Texture> texture = m_context->createTexture(getTextureSystemFilename(name));
    // The lookup again: the context may have reached this manager and grown the table meanwhile.
    m_textures[name].texture = texture;
    return texture;
  } catch (...) {
    // Not found as named: try the base name, which an index may have registered with a path.
  }
  const lang::String key = baseName(name);
  lang::String path;
  {
    TextureResource& entry = m_textures[key];
    if (entry.texture) return entry.texture;
    // With no index entry, the name itself becomes the key's path, so a later request with the
    // same base name loads from this first name.
    if (entry.path.isEmpty()) entry.path = name;
    path = entry.path;
  }
  lang::Ptr<gr::Texture> texture = m_context->createTexture(getTextureSystemFilename(path));
  m_textures[key].texture = texture;
  return texture;
}

gr::CubeTexture* DefaultResourceManager::getCubeTexture(const lang::String& name) {
  {
    lang::Ptr<gr::CubeTexture>& entry = m_cubeTextures[name];
    if (entry) return entry;
  }
  lang::Ptr<gr::CubeTexture> texture = m_context->createCubeTexture(name);
  m_cubeTextures[name] = texture;
  return texture;
}

ParticleSystem* DefaultResourceManager::getParticleSystem(const lang::String& name, const lang::String& texturePath,
                                                          const lang::String& shaderPath) {
  const lang::String key = baseName(name);
  // Keyed by base name, so texturePath and shaderPath only count on the first request for that
  // key; later requests copy the first prototype whatever paths they pass.
  lang::Ptr<ParticleSystem> prototype = m_particleSystems[key];
  if (!prototype) {
    prototype = new ParticleSystem(m_context, name, this, texturePath, shaderPath);
    m_particleSystems[key] = prototype;
  }
  return new ParticleSystem(*prototype);
}

lang::String DefaultResourceManager::getTextureSystemFilename(const lang::String& name) const {
  // With extension ".pvr", "rock.tga" (8 bytes) becomes "rock" + ".pvr" = "rock.pvr". A name of 4
  // bytes or fewer, such as "a.tg", comes back unchanged. The cut counts bytes, not the position
  // of the dot.
  if (m_textureExtension.isEmpty() || name.length() <= 4) return name;
  return name.substring(0, unsigned(name.length() - 4)) + m_textureExtension;
}

bool DefaultResourceManager::isTextureCached(const lang::String& name) const {
  return m_textures.containsKey(name) || m_textures.containsKey(baseName(name));
}

int DefaultResourceManager::releaseUnusedTextures() {
  int bytes = 0;
  for (auto entry = m_textures.begin(); entry != m_textures.end(); ++entry) {
    lang::Ptr<gr::Texture>& texture = entry.value().texture;
    // A reference count of 1 means only this cache holds the texture.
    if (!texture || texture->references() != 1) continue;
    // Whole bytes per pixel by integer division: a 256 x 256 texture at 32 bits adds 256 * 256 * 4
    // = 262144, while formats under 8 bits per pixel add 0.
    bytes += texture->width() * texture->height() * (texture->format().bitsPerPixel() / 8);
    texture = nullptr;
  }
  return bytes;
}

void DefaultResourceManager::getTextureResources(const io::PathName& directory, const lang::String& indexFile) {
  lang::Array<char> text;
  {
    io::FileInputStream in(indexFile);
    char buffer[4096];
    // The whole file is read into text in 4096-byte chunks before any parsing starts.
    for (int n; (n = in.read(buffer, int(sizeof(buffer)))) > 0;) {
      const int used = text.size();
      text.resize(used + n);
      memcpy(&text[used], buffer, size_t(n));
    }
  }

  // Every line is checked and joined before the first is registered, so a bad file registers nothing.
  struct Record {
    lang::String key;
    lang::String path;
  };
  lang::Array<Record> records;
  const lang::String base(directory.fullPath());
  lang::String line;
  int lineNumber = 1;
  // The loop runs one step past the end with a '\n' supplied, so a last line without a line break
  // is still recorded.
  for (int i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r') continue;
    if (c != '\n') {
      // Checked before appending, so a line holds at most MAX_INDEX_LINE bytes and the next byte
      // throws; '\r' bytes are skipped above and do not count.
      if (line.length() >= MAX_INDEX_LINE)
        lang::throwError(io::IOException(lang::Format("Line {0} of texture index {1} is longer than {2} bytes",
                                                      lineNumber, indexFile, MAX_INDEX_LINE)));
      line += c;
      continue;
    }
    if (!line.isEmpty()) {
      const io::PathName joined(base, line);
      // When a later record has the same base name, it overwrites the earlier one in the loop
      // below.
      records.add(Record{joined.basename(), joined.fullPath()});
    }
    line = "";
    ++lineNumber;
  }
  for (const Record& record : records) m_textures[record.key].path = record.path;
}

void DefaultResourceManager::getTextureResourcesFromBundleIndex(const lang::String& path, io::FileBundle* bundle) {
  // Files are matched against the directory that holds path, not against path itself.
  const lang::String directory(io::PathName(io::PathName(path).parent()).fullPath());
  for (io::FileBundle::Iterator file = bundle->begin(); file != bundle->end(); ++file) {
    const io::PathName filePath(file.key());
    const lang::String full(filePath.fullPath());
    // Under the directory: the directory itself followed by '/', not merely any text containing it.
    const bool under =
        directory.isEmpty() || (full.length() > directory.length() && full.startsWith(directory) &&
                                (full[directory.length()] == '/' || directory[directory.length() - 1] == '/'));
    // With directory "data/tex", "data/tex/a.png" and "data/tex/sub/b.png" are under it but
    // "data/texture/a.png" is not; an empty directory accepts every file.
    if (!under) continue;
    TextureResource& entry = m_textures[lang::String(filePath.basename())];
    if (entry.path.isEmpty())
      entry.path = full;
    else
      lang::Debug::printf("Warning: Ambiguous texture files? \"%s\" (cached) and \"%s\" (ignored)\n",
                          entry.path.c_str(), full.c_str());
  }
}

void DefaultResourceManager::findTextureResources(const lang::String&) {}

lang::String DefaultResourceManager::getTexturePath(const lang::String& key) const { return m_textures.get(key).path; }

}  // namespace hgr
