#pragma once

#include <game/Resources.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lua/LuaObject.h>

namespace gr {
class Context;
}

namespace lua {
class LuaState;
}

namespace game {

class LauncherProvider;

/// The asset manager as the scripts see it: the global "res", a table of 44 native functions over one
/// game::Resources. Scripts load sprite sheets, fonts, texts and sounds through it, draw sprites and texts,
/// and play sounds:
///
///     res.createSpriteSheet("images/menu.dat")
///     res.drawSprite("BUTTON", 960, 540, "VCENTER", "HCENTER")
///     res.createAudioOutput(2, 16, 44100)
///     res.createAudio("audio/click.wav", "click", false)
///     res.playAudio("click", 0.5)
///
/// Functions are called with a dot (no self argument); drawSprite, drawCompoSprite, getSpriteBounds,
/// getSpritePivot and getCompoSpriteBounds also accept a colon call. Arguments are read with the scripting
/// bridge's strict getters: a wrong or missing argument fails with its type error and the call-stack text, and
/// the manager's exceptions ("No font is set while trying to draw string", ...) reach the script as errors.
/// Unregistered names draw nothing and measure 0, as in the manager; what needs an object to answer at all (the
/// parts of an unknown composite, track volumes before an output exists) fails with a message naming it.
///
/// The closures keep a plain pointer to this object; when it is destroyed they are disarmed, and a script that
/// still calls them gets an error instead of reaching it.
class LuaResources : public lua::LuaObject {
 public:
  /// Creates the manager over the context, registers the 44 functions in the object's table and sets the
  /// global "res" to that table.
  LuaResources(lua::LuaState* state, gr::Context* context);
  /// Releases the manager (its sounds before its audio output), then the script object.
  ~LuaResources() override;

  /// The manager the functions reach; valid while this object lives.
  Resources* getResources() const { return m_resources.ptr(); }
  /// The manager's master volume (0 without an audio output).
  float getMasterVolume() const;
  /// Installs what res.openURL asks to open URLs (not owned; it must outlive this object or be replaced
  /// first); null removes it, after which openURL answers false.
  void setLauncherProvider(LauncherProvider* provider) { m_launcher = provider; }

  LuaResources(const LuaResources&) = delete;
  LuaResources& operator=(const LuaResources&) = delete;

 private:
  lang::Ptr<Resources> m_resources;
  LauncherProvider* m_launcher;
  /// drawString's set key and text id, read into buffers kept between calls, so that drawing a text every
  /// frame allocates nothing.
  lang::String m_drawSetKey;
  lang::String m_drawId;

  // The script functions, in registration order. Typed members take their arguments from the bridge; the
  // int(lua::LuaState*) members read their own and answer how many results they pushed.
  void setPath(const lang::String& path);
  /// createSpriteSheet, createCompoSpriteSet, createBitmapFont, createSystemFont and createTextGroupSet: the file,
  /// and the reload flag.
  template <auto Create>
  int create(lua::LuaState* state);
  void createAudioOutput(int channels, int bitsPerSample, int samplesPerSecond);
  void createAudioInput(int channels, int bitsPerSample, int samplesPerSecond);
  int createAudio(lua::LuaState* state);
  void releaseSpriteSheet(const lang::String& fileOrKey);
  void releaseCompoSpriteSet(const lang::String& fileOrKey);
  void releaseFont(const lang::String& fileOrKey);
  void releaseTextGroupSet(const lang::String& fileOrKey);
  void loadLocale(const lang::String& setKey, const lang::String& locale);
  void useLocale(const lang::String& locale);
  void useFont(const lang::String& key);
  int drawSprite(lua::LuaState* state);
  int drawString(lua::LuaState* state);
  void setClipRect(float x, float y, float width, float height);
  lang::String getString(const lang::String& setKey, const lang::String& id);
  int playAudio(lua::LuaState* state);
  void stopAudio(const lang::String& key);
  void stopAllAudio();
  int isAudioPlaying(lua::LuaState* state);
  int getSpriteBounds(lua::LuaState* state);
  int getSpritePivot(lua::LuaState* state);
  int getCompoSpriteBounds(lua::LuaState* state);
  int getCompoSpriteData(lua::LuaState* state);
  int getStringWidth(const lang::String& text);
  int getFontMaxAscending();
  int getFontMaxDescending();
  int getFontLeading();
  int getFontTracking();
  int getFontHeight();
  lang::String getLocale();
  void startAudioOutput();
  void stopAudioOutput();
  void startAudioInput();
  void stopAudioInput();
  void setMasterVolume(float volume);
  int setTrackVolume(lua::LuaState* state);
  int getTrackVolume(lua::LuaState* state);
  bool openURL(const lang::String& url);

  /// The argument of the create functions' reload flag: true only for the boolean true at position 2.
  static bool reloadFlag(lua::LuaState* state);
  /// The name argument of the bounds functions: position 1 in a call of one argument, else position 2.
  static lang::String boundsName(lua::LuaState* state);
  /// The output for the track volumes, or a script error with the call stack naming the action.
  audio::AudioOutput& trackOutput(lua::LuaState* state, const char* action) const;
};

}  // namespace game
