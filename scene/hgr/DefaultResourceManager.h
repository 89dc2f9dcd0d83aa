#pragma once
// The resource manager over a graphics context: it caches textures, cube textures and particle-system
// prototypes by name, can rewrite texture file extensions for the platform's texture format, and resolves
// texture names that do not exist as given through texture index files or the resource pack, by base name.
//
// The shell creates one for its context at start-up and installs it with set(); it stays the current
// manager, holding the context, until the process ends. Used on one thread; nothing locks.

#include <gr/Context.h>
#include <gr/CubeTexture.h>
#include <gr/Texture.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ResourceManager.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace io {
class FileBundle;
class PathName;
}  // namespace io

namespace hgr {

class DefaultResourceManager : public ResourceManager {
 public:
  /// One entry of the texture cache.
  struct TextureResource {
    /// The loaded texture; null until loaded or after release.
    lang::Ptr<gr::Texture> texture;
    /// The file an index registered for this key; empty when none is known.
    lang::String path;
  };

  /// Longest line of a texture index file, in bytes.
  static constexpr int MAX_INDEX_LINE = 255;

  /// A manager over the context, whose counted reference it keeps; caches empty, no extension rewrite. Only
  /// the index readers work without a context.
  explicit DefaultResourceManager(gr::Context* context);
  /// Releases every cached texture, cube texture and particle system, then the context.
  ~DefaultResourceManager() override;

  /// Makes manager (null: none) the process-wide current one, releasing the previous one.
  static void set(ResourceManager* manager);
  /// The current manager, whatever its class; when there is none, a new DefaultResourceManager for the
  /// context is installed and returned. Throws lang::Exception when there is none and context is null.
  static ResourceManager* get(gr::Context* context);

  /// The context's effect of that name (the context caches compiled effects itself).
  gr::Shader* getShader(const lang::String& name, int flags) override;
  /// The cached texture of that name, else one loaded from getTextureSystemFilename(name); when that fails,
  /// the texture cached under the name's base name, else one loaded from the path an index registered for
  /// the base name (or the name itself). The second failure's exception reaches the caller.
  gr::Texture* getTexture(const lang::String& name) override;
  /// The cached cube texture of that name, else one created from the name unchanged.
  gr::CubeTexture* getCubeTexture(const lang::String& name) override;
  /// A new copy of the prototype cached under the base name of the description file name; the first
  /// request loads the prototype. Callers never receive the prototype itself, so what they do to their
  /// system never reaches later copies.
  ParticleSystem* getParticleSystem(const lang::String& name, const lang::String& texturePath,
                                    const lang::String& shaderPath) override;

  /// Sets the extension (with its dot, ".pvr") that replaces the last four bytes of every texture file name;
  /// an empty one switches the rewrite off.
  void replaceTextureExtension(const lang::String& extension) { m_textureExtension = extension; }
  /// The file a texture name is loaded from: with an extension set and a name longer than four bytes, the
  /// name without its last four bytes followed by the extension; otherwise the name itself.
  lang::String getTextureSystemFilename(const lang::String& name) const;
  /// True when the texture cache has an entry for the name or its base name, loaded or not.
  bool isTextureCached(const lang::String& name) const;
  /// Releases every cached texture that only the manager holds; returns the bytes they occupied (width x
  /// height x whole bytes per pixel). Entries and their registered paths stay.
  int releaseUnusedTextures();
  /// Reads the texture index file indexFile: one file name per line, relative to directory. Each line's
  /// base name gets the joined path registered, replacing an earlier one; loaded textures stay. '\r' bytes
  /// are ignored and empty lines skipped. A line longer than MAX_INDEX_LINE bytes throws io::IOException
  /// before anything is registered, as do the file's own open and read errors.
  void getTextureResources(const io::PathName& directory, const lang::String& indexFile);
  /// Registers, by base name, every file of the resource pack that lies under the directory holding path
  /// (in that directory or below it). A base name keeps the first path registered for it; a later one only
  /// prints a warning.
  void getTextureResourcesFromBundleIndex(const lang::String& path, io::FileBundle* bundle);
  /// Does nothing.
  void findTextureResources(const lang::String& name);

  /// The context the manager loads through.
  gr::Context* context() const { return m_context; }
  /// The path registered for a texture key; empty when none.
  lang::String getTexturePath(const lang::String& key) const;

 private:
  lang::String m_textureExtension;
  lang::Ptr<gr::Context> m_context;
  lang::Hashtable<lang::String, TextureResource> m_textures;
  lang::Hashtable<lang::String, lang::Ptr<gr::CubeTexture>> m_cubeTextures;
  lang::Hashtable<lang::String, lang::Ptr<ParticleSystem>> m_particleSystems;

  static lang::String baseName(const lang::String& name);
};

}  // namespace hgr
