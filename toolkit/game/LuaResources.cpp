/*
 * Exposes a Resources object, which it creates and holds, to scripts as the global table "res":
 * the constructor registers each script name against a member function and stores this object's
 * table under "res" in the globals. Simple calls take typed arguments and forward them to
 * Resources; calls taking lua::LuaState* read their own arguments by stack position, fill in
 * defaults from the argument count and return how many values they pushed. Errors scripts must see
 * are raised as lua::LuaException with the script's call stack appended. openURL goes through the
 * LauncherProvider when one is set.
 */
#include <game/LauncherProvider.h>
#include <game/LuaResources.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaMethod.h>
#include <lua/LuaState.h>

namespace game {

namespace {

/// The larger int the bridge's int conversion gives for a number (toward zero, ends of the range, NaN 0).
int toInt(float value) {
  // Converting a float at or beyond the int range is undefined in C++, so the ends are clamped
  // first; e.g. 3e9 gives 2147483647, -3.9 gives -3 and 3.9 gives 3.
  if (value >= 2147483648.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  // Only NaN compares unequal to itself, so NaN gives 0.
  return value == value ? int(value) : 0;
}

/// Raises a script error whose text is the message followed by the call-stack text of the calling script.
[[noreturn]] void scriptError(lua::LuaState* state, const lang::String& message) {
  // The buffer begins as an empty C string, so the trace is appended at its first byte.
  char stack[1024];
  stack[0] = 0;
  lua::LuaState::appendStackTrace(stack, int(sizeof stack), state->interpreter());
  lang::throwError(lua::LuaException(lang::Format("{0}{1}", message, lang::String(stack))));
}

}  // namespace

// One handler for every create call whose Resources method takes (name, reload): argument 1 is the
// file or key, argument 2 the optional reload flag; no values are returned to the script.
template <auto Create>
int LuaResources::create(lua::LuaState* state) {
  (m_resources.ptr()->*Create)(state->toString(1), reloadFlag(state));
  return 0;
}

// The method table is static, so it is built once and shared by every instance.
LuaResources::LuaResources(lua::LuaState* state, gr::Context* context)
    : lua::LuaObject(state), m_resources(new Resources(context)), m_launcher(nullptr) {
  // The script functions in the order scripts look them up.
  static const lua::LuaMethod<LuaResources> methods[] = {
      {"setPath", &LuaResources::setPath},
      {"createSpriteSheet", &LuaResources::create<&Resources::createSpriteSheet>},
      {"createCompoSpriteSet", &LuaResources::create<&Resources::createCompoSpriteSet>},
      {"createBitmapFont", &LuaResources::create<&Resources::createBitmapFont>},
      {"createSystemFont", &LuaResources::create<&Resources::createSystemFont>},
      {"createTextGroupSet", &LuaResources::create<&Resources::createTextGroupSet>},
      {"createAudioOutput", &LuaResources::createAudioOutput},
      {"createAudioInput", &LuaResources::createAudioInput},
      {"createAudio", &LuaResources::createAudio},
      {"releaseSpriteSheet", &LuaResources::releaseSpriteSheet},
      {"releaseCompoSpriteSet", &LuaResources::releaseCompoSpriteSet},
      {"releaseFont", &LuaResources::releaseFont},
      {"releaseTextGroupSet", &LuaResources::releaseTextGroupSet},
      {"loadLocale", &LuaResources::loadLocale},
      {"useLocale", &LuaResources::useLocale},
      {"useFont", &LuaResources::useFont},
      {"drawSprite", &LuaResources::drawSprite},
      {"drawCompoSprite", &LuaResources::drawSprite},
      {"drawString", &LuaResources::drawString},
      {"setClipRect", &LuaResources::setClipRect},
      {"getString", &LuaResources::getString},
      {"playAudio", &LuaResources::playAudio},
      {"stopAudio", &LuaResources::stopAudio},
      {"stopAllAudio", &LuaResources::stopAllAudio},
      {"isAudioPlaying", &LuaResources::isAudioPlaying},
      {"getSpriteBounds", &LuaResources::getSpriteBounds},
      {"getSpritePivot", &LuaResources::getSpritePivot},
      {"getCompoSpriteBounds", &LuaResources::getCompoSpriteBounds},
      {"getCompoSpriteData", &LuaResources::getCompoSpriteData},
      {"getStringWidth", &LuaResources::getStringWidth},
      {"getFontMaxAscending", &LuaResources::getFontMaxAscending},
      {"getFontMaxDescending", &LuaResources::getFontMaxDescending},
      {"getFontLeading", &LuaResources::getFontLeading},
      {"getFontTracking", &LuaResources::getFontTracking},
      {"getFontHeight", &LuaResources::getFontHeight},
      {"getLocale", &LuaResources::getLocale},
      {"startAudioOutput", &LuaResources::startAudioOutput},
      {"stopAudioOutput", &LuaResources::stopAudioOutput},
      {"startAudioInput", &LuaResources::startAudioInput},
      {"stopAudioInput", &LuaResources::stopAudioInput},
      {"setMasterVolume", &LuaResources::setMasterVolume},
      {"setTrackVolume", &LuaResources::setTrackVolume},
      {"getTrackVolume", &LuaResources::getTrackVolume},
      {"openURL", &LuaResources::openURL},
  };
  // Registration must come before the table is published, so scripts never see "res" without its
  // functions.
  registerMethods(this, methods);

  // Restores the stack depth on leaving the constructor, dropping the globals table left after
  // rawSet.
  lua::LuaStackRestore restore(state);
  lua::LuaState::pushTable(state->interpreter(), &state->globals());
  state->pushString("res");
  lua::LuaState::pushTable(state->interpreter(), this);
  // With globals at -3, key at -2 and this object's table at -1, this sets globals.res without
  // calling metamethods.
  state->rawSet(-3);
}

// Releases the Resources reference in the body, while every other member is still intact.
LuaResources::~LuaResources() { m_resources = nullptr; }

float LuaResources::getMasterVolume() const { return m_resources->getMasterVolume(); }

// Argument forms.

bool LuaResources::reloadFlag(lua::LuaState* state) { return state->isBoolean(2) && state->toBoolean(2); }

// One argument means a dot call with the name at 1; with more, as in a colon call
// res:getSpriteBounds(name), the self table is at 1 and the name at 2.
lang::String LuaResources::boundsName(lua::LuaState* state) { return state->toString(state->top() == 1 ? 1 : 2); }

// Assets.

void LuaResources::setPath(const lang::String& path) { m_resources->setPath(path); }

void LuaResources::releaseSpriteSheet(const lang::String& fileOrKey) { m_resources->releaseSpriteSheet(fileOrKey); }

void LuaResources::releaseCompoSpriteSet(const lang::String& fileOrKey) {
  m_resources->releaseCompoSpriteSet(fileOrKey);
}

void LuaResources::releaseFont(const lang::String& fileOrKey) { m_resources->releaseFont(fileOrKey); }

void LuaResources::releaseTextGroupSet(const lang::String& fileOrKey) { m_resources->releaseTextGroupSet(fileOrKey); }

// Texts and fonts.

void LuaResources::loadLocale(const lang::String& setKey, const lang::String& locale) {
  m_resources->loadLocale(setKey, locale);
}

void LuaResources::useLocale(const lang::String& locale) { m_resources->useLocale(locale); }

void LuaResources::useFont(const lang::String& key) { m_resources->useFont(key); }

lang::String LuaResources::getString(const lang::String& setKey, const lang::String& id) {
  return m_resources->getString(setKey, id);
}

// A count of the largest int asks for the text from its start to its end.
int LuaResources::getStringWidth(const lang::String& text) { return m_resources->getStringWidth(text, 0, 2147483647); }

int LuaResources::getFontMaxAscending() { return m_resources->getFontMaxAscending(); }

int LuaResources::getFontMaxDescending() { return m_resources->getFontMaxDescending(); }

int LuaResources::getFontLeading() { return m_resources->getFontLeading(); }

int LuaResources::getFontTracking() { return m_resources->getFontTracking(); }

int LuaResources::getFontHeight() { return m_resources->getFontHeight(); }

lang::String LuaResources::getLocale() { return m_resources->getLocale(); }

// Drawing.

int LuaResources::drawSprite(lua::LuaState* state) {
  const int count = state->top();
  // A dot call starts with the name and a number; a colon call has the table before them.
  const int first = state->isNumber(2) ? 1 : 2;
  const lang::String name = state->toString(first);
  const float x = state->toNumber(first + 1);
  const float y = state->toNumber(first + 2);
  // Without anchor arguments the sprite's pivot is placed on (x, y).
  Anchor anchor(Anchor::VPIVOT, Anchor::HPIVOT);
  // Up to two anchor strings follow y; each is applied in turn onto the same anchor.
  if (count > first + 2) anchor.fromString(state->toString(first + 3));
  if (count > first + 3) anchor.fromString(state->toString(first + 4));
  // Two more numbers after both anchors (dot call: 7 arguments) choose the drawSprite overload
  // with two extra numbers.
  if (count >= first + 6)
    m_resources->drawSprite(name, x, y, state->toNumber(first + 5), state->toNumber(first + 6), anchor);
  else
    m_resources->drawSprite(name, x, y, anchor);
  return 0;
}

// Arguments are always read from position 1, with no self-table check as in drawSprite, and the
// anchor starts default-constructed rather than at the pivot.
int LuaResources::drawString(lua::LuaState* state) {
  const int count = state->top();
  m_drawSetKey = state->toString(1);
  m_drawId = state->toString(2);
  const float x = state->toNumber(3);
  const float y = state->toNumber(4);
  Anchor anchor;
  if (count > 4) anchor.fromString(state->toString(5));
  if (count > 5) anchor.fromString(state->toString(6));
  m_resources->drawString(m_drawSetKey, m_drawId, x, y, anchor);
  return 0;
}

void LuaResources::setClipRect(float x, float y, float width, float height) {
  // The width and height become the far corner; e.g. (10.7, 5, 100, 50) gives Rect(10, 5, 110,
  // 55), since 110.7 is cut toward zero.
  m_resources->setClipRect(gr::Rect(toInt(x), toInt(y), toInt(x + width), toInt(y + height)));
}

int LuaResources::getSpriteBounds(lua::LuaState* state) {
  const lang::String name = boundsName(state);
  // Two results in order: width, then height.
  state->pushNumber(float(m_resources->getSpriteWidth(name)));
  state->pushNumber(float(m_resources->getSpriteHeight(name)));
  return 2;
}

int LuaResources::getSpritePivot(lua::LuaState* state) {
  const lang::String name = boundsName(state);
  state->pushNumber(float(m_resources->getSpritePivotX(name)));
  state->pushNumber(float(m_resources->getSpritePivotY(name)));
  return 2;
}

int LuaResources::getCompoSpriteBounds(lua::LuaState* state) {
  const lang::String name = boundsName(state);
  const int w = m_resources->getSpriteWidth(name);
  const int h = m_resources->getSpriteHeight(name);
  const int px = m_resources->getSpritePivotX(name);
  const int py = m_resources->getSpritePivotY(name);
  // The box is given relative to the pivot; e.g. w = 64, h = 32, pivot (16, 8) gives -16, -8, 48,
  // 24.
  state->pushNumber(float(-px));
  state->pushNumber(float(-py));
  state->pushNumber(float(w - px));
  state->pushNumber(float(h - py));
  return 4;
}

int LuaResources::getCompoSpriteData(lua::LuaState* state) {
  const lang::String name = state->toString(1);
  CompoSprite* compo = m_resources->getCompoSprite(name);
  // An unloaded name is a script error, not a nil result.
  if (compo == nullptr)
    scriptError(state,
                lang::Format("Composite sprite \"{0}\" is not loaded while trying to get its data", name).format());
  // Holds a reference to the sprite set while the table is built.
  lang::Ptr<CompoSprite> keep = compo;
  // The result is a list {{name, x, y}, ...}, one entry per part, indexed from 1.
  state->newTable();
  for (int i = 0; i < compo->getSpriteCount(); ++i) {
    const CompoSprite::Entry& part = compo->getSpriteEntry(i);
    state->newTable();
    state->pushString(part.spriteName);
    // The entry table is at -1, so -2 is the part table being filled.
    state->rawSetI(-2, 1);
    state->pushNumber(part.x);
    state->rawSetI(-2, 2);
    state->pushNumber(part.y);
    state->rawSetI(-2, 3);
    // Pops the finished part table into the outer list at Lua index i + 1.
    state->rawSetI(-2, i + 1);
  }
  return 1;
}

// Audio.

void LuaResources::createAudioOutput(int channels, int bitsPerSample, int samplesPerSecond) {
  m_resources->createAudioOutput(audio::AudioConfiguration(channels, bitsPerSample, samplesPerSecond));
}

void LuaResources::createAudioInput(int channels, int bitsPerSample, int samplesPerSecond) {
  m_resources->createAudioInput(audio::AudioConfiguration(channels, bitsPerSample, samplesPerSecond));
}

int LuaResources::createAudio(lua::LuaState* state) {
  const lang::String file = state->toString(1);
  const lang::String key = state->toString(2);
  // Streaming is the default when fewer than three arguments are given.
  const bool streamed = state->top() >= 3 ? state->toBoolean(3) : true;
  m_resources->createAudio(file, key, streamed);
  return 0;
}

int LuaResources::playAudio(lua::LuaState* state) {
  const int count = state->top();
  const lang::String key = state->toString(1);
  // Defaults: volume 1, no loop, track 0.
  const float volume = count >= 2 ? state->toNumber(2) : 1.f;
  const bool loop = count >= 3 ? state->toBoolean(3) : false;
  const int track = count >= 4 ? toInt(state->toNumber(4)) : 0;
  // Returns the int that Resources gives as a number; isAudioPlaying accepts such a number.
  state->pushNumber(float(m_resources->playAudio(key, volume, loop, track)));
  return 1;
}

void LuaResources::stopAudio(const lang::String& key) { m_resources->stopAudio(key); }

void LuaResources::stopAllAudio() { m_resources->stopAllAudio(); }

int LuaResources::isAudioPlaying(lua::LuaState* state) {
  bool playing = false;
  // A number is looked up with the int overload and a string by key; any other argument answers
  // false.
  if (state->isNumber(1))
    playing = m_resources->isAudioPlaying(toInt(state->toNumber(1)));
  else if (state->isString(1))
    playing = m_resources->isAudioPlaying(lang::String(state->toString(1)));
  state->pushBoolean(playing);
  return 1;
}

void LuaResources::startAudioOutput() { m_resources->startAudioOutput(); }

void LuaResources::stopAudioOutput() { m_resources->stopAudioOutput(); }

void LuaResources::startAudioInput() { m_resources->startAudioInput(); }

void LuaResources::stopAudioInput() { m_resources->stopAudioInput(); }

void LuaResources::setMasterVolume(float volume) { m_resources->setMasterVolume(volume); }

audio::AudioOutput& LuaResources::trackOutput(lua::LuaState* state, const char* action) const {
  audio::AudioOutput* output = m_resources->getAudioOutput();
  // E.g. setTrackVolume before createAudioOutput raises "Trying to set track volume but no audio
  // output has been created" with the stack trace.
  if (output == nullptr)
    scriptError(state, lang::String("Trying to ") + action + " but no audio output has been created");
  return *output;
}

int LuaResources::setTrackVolume(lua::LuaState* state) {
  const float volume = state->toNumber(1);
  const int track = toInt(state->toNumber(2));
  trackOutput(state, "set track volume").setTrackVolume(volume, track);
  return 0;
}

int LuaResources::getTrackVolume(lua::LuaState* state) {
  const int track = toInt(state->toNumber(1));
  state->pushNumber(trackOutput(state, "get track volume").getTrackVolume(track));
  return 1;
}

// Platform.

bool LuaResources::openURL(const lang::String& url) { return m_launcher != nullptr && m_launcher->openURL(url); }

}  // namespace game
