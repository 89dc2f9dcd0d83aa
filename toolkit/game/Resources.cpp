/*
 * Keeps a game's loaded assets under keys made from file basenames: sprite sheets, composite
 * sprite sets, fonts, text group sets and audio clips, together with a flat table that maps each
 * sprite or composite sprite name to its object and its owner's key. Creation goes through obtain,
 * which reuses a registered object or reads a new one and records the joined path as a claim.
 * Release goes through unregister, which removes the entry once no claim remains or when the path
 * holds no claim. Sheet and set changes keep the name table in step, a FIFO queue defers creation
 * calls, and drawing, font and audio calls throw when the font or output they need is missing.
 */
#include <audio/AudioReader.h>
#include <game/BitmapFont.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace game {

namespace {

// The locale getString uses until useLocale changes it.
const char* const DEFAULT_LOCALE = "en_EN";
// Serves as all four values of the initial clip rectangle; the constructor only stores it, and the
// context receives a rectangle only through setClipRect.
const int CLIP_EXTENT = 10000;
/// Bytes asked of a reader per read when it cannot tell its data size in advance (MP3).
const int DECODE_BLOCK = 4096;
/// Decimals drawNumber takes at most.
const int MAX_DECIMALS = 9;

/// Whether the array holds the text.
bool contains(const lang::Array<lang::String>& texts, const lang::String& text) {
  for (const lang::String& t : texts)
    if (t == text) return true;
  return false;
}

}  // namespace

Resources::Resources(gr::Context* context)
    : m_context(context), m_clipRect(-CLIP_EXTENT, -CLIP_EXTENT, CLIP_EXTENT, CLIP_EXTENT), m_locale(DEFAULT_LOCALE) {}

// The name table goes before the sheets and sets whose sprites it references, and the clips go
// before the audio output, which is released last.
Resources::~Resources() {
  m_queue.clear();
  m_sprites.destroy();
  m_clips.destroy();
  m_fonts.destroy();
  m_compoSets.destroy();
  m_sheets.destroy();
  m_texts.destroy();
  m_locale = lang::String();
  m_fontName = lang::String();
  m_font = nullptr;
  m_audioInput = nullptr;
  m_audioOutput = nullptr;
}

// Keys and paths.

void Resources::setPath(const lang::String& path) { m_path = io::PathName(path); }

// Only the basename counts, so files with the same basename in different folders map to one key.
lang::String Resources::keyOf(const lang::String& fileName) { return io::PathName(fileName).basename(); }

lang::String Resources::pathOf(const lang::String& fileName) const {
  // Joins the base path from setPath with the file name; claims record this full path and loaders
  // open it.
  return io::PathName(lang::String(m_path.fullPath()), lang::String(io::PathName(fileName).fullPath())).fullPath();
}

// Claims of profiles: every joined path created under a key since the key was last released wholly. A release
// by one of those paths drops only that claim while others remain; any other release drops the entry.

namespace {

/// Whether releasing by the path lets the entry go.
template <class Entry>
bool releaseClaim(Entry& registered, const lang::String& path) {
  // Example: with claims {a/x, b/x}, releasing a/x answers false and leaves {b/x}; releasing b/x
  // then answers true.
  for (int i = 0; i < registered.claims.size(); ++i) {
    if (registered.claims[i] == path) {
      registered.claims.remove(i);
      return registered.claims.size() == 0;
    }
  }
  // A path that holds no claim lets the entry go at once, whatever claims remain, so an entry with
  // no claims goes on any release.
  return true;
}

template <class Entry>
void addClaim(Entry& registered, const lang::String& path) {
  // A path is recorded once, so creating twice by the same path needs only one release.
  if (!contains(registered.claims, path)) registered.claims.add(path);
}

/// The object registered under the key, unless reload asks for a new one: then make() reads it (nothing has
/// changed when it throws), replace(old, new) updates the sprite names, and the new object is stored. Either way
/// the path claims the key. *made tells whether a new object was read.
template <class Registry, class Make, class Replace>
auto obtain(Registry& registry, const lang::String& key, const lang::String& path, bool reload, Make make,
            Replace replace, bool* made = nullptr) -> decltype(make().ptr()) {
  if (made != nullptr) *made = false;
  // Without reload an existing entry is returned as it is, even when it was read from another
  // path; that path only adds a claim.
  if (!reload && registry.containsKey(key)) {
    auto& registered = registry[key];
    addClaim(registered, path);
    return registered.object.ptr();
  }
  // make runs before registry[key] is touched, so a throwing read adds no entry and leaves any old
  // object in place.
  auto object = make();
  auto& registered = registry[key];
  // replace sees the old object (null for a new key) while it is still held, before the assignment
  // below drops it.
  replace(registered.object.ptr(), object.ptr());
  registered.object = object;
  addClaim(registered, path);
  if (made != nullptr) *made = true;
  return object.ptr();
}

/// Unregisters the key of the argument, unless other profiles still claim it; forget(object) runs first, with
/// the object still alive.
template <class Registry, class Forget>
void unregister(Registry& registry, const lang::String& key, const lang::String& path, const char* trace,
                const lang::String& argument, Forget forget) {
  // An unknown key prints no trace and changes nothing.
  if (!registry.containsKey(key)) return;
  if (!releaseClaim(registry[key], path)) return;
  lang::Debug::printf(trace, argument.c_str());
  // A local reference keeps the object alive through forget and the removal of its entry.
  auto object = registry.get(key).object;
  forget(object.ptr());
  registry.remove(key);
}

}  // namespace

// Sprite names.

void Resources::removeNames(const SpriteSheet* sheet) {
  if (sheet == nullptr) return;
  // Names are removed by name alone, without checking ownerKey, so a name that another sheet or
  // set registered later goes as well.
  for (auto it = sheet->getSprites().begin(); it != sheet->getSprites().end(); ++it) m_sprites.remove(it.key());
}

void Resources::removeNames(const CompoSpriteSet* set) {
  if (set == nullptr) return;
  for (auto it = set->getCompoSprites().begin(); it != set->getCompoSprites().end(); ++it) m_sprites.remove(it.key());
}

void Resources::registerNames(const lang::String& key, const SpriteSheet* sheet) {
  for (auto it = sheet->getSprites().begin(); it != sheet->getSprites().end(); ++it) {
    // A name already registered by another sheet or set is overwritten: the last registration
    // decides kind, owner and object.
    SpriteEntry& entry = m_sprites[it.key()];
    entry.kind = ENTRY_SPRITE;
    entry.ownerKey = key;
    entry.sprite = it.value();
    // Clears the other pointer, so an entry holds only the object of its kind.
    entry.compoSprite = nullptr;
  }
}

void Resources::registerNames(const lang::String& key, const CompoSpriteSet* set) {
  for (auto it = set->getCompoSprites().begin(); it != set->getCompoSprites().end(); ++it) {
    SpriteEntry& entry = m_sprites[it.key()];
    entry.kind = ENTRY_COMPOSPRITE;
    entry.ownerKey = key;
    entry.sprite = nullptr;
    entry.compoSprite = it.value();
  }
}

// Creation.

SpriteSheet* Resources::createSpriteSheet(const lang::String& fileName, bool reload) {
  const lang::String key = keyOf(fileName);
  const lang::String path = pathOf(fileName);
  // The old sheet's names are removed before the new ones are registered, so names left out of the
  // reread file disappear and names kept point to the new sprites.
  return obtain(
      m_sheets, key, path, reload, [&] { return lang::Ptr<SpriteSheet>(new SpriteSheet(m_context, path)); },
      [&](SpriteSheet* old, SpriteSheet* made) {
        removeNames(old);
        registerNames(key, made);
      });
}

CompoSpriteSet* Resources::createCompoSpriteSet(const lang::String& fileName, bool reload) {
  const lang::String key = keyOf(fileName);
  const lang::String path = pathOf(fileName);
  return obtain(
      m_compoSets, key, path, reload, [&] { return lang::Ptr<CompoSpriteSet>(new CompoSpriteSet(path, this)); },
      [&](CompoSpriteSet* old, CompoSpriteSet* made) {
        removeNames(old);
        registerNames(key, made);
      });
}

IFont* Resources::createBitmapFont(const lang::String& fileName, bool reload) {
  const lang::String path = pathOf(fileName);
  return obtain(
      m_fonts, keyOf(fileName), path, reload, [&] { return lang::Ptr<IFont>(new BitmapFont(m_context, path)); },
      [](IFont*, IFont*) {});
}

// Registers nothing and answers null, whatever file is given.
IFont* Resources::createSystemFont(const lang::String&, bool) { return nullptr; }

TextGroupSet* Resources::createTextGroupSet(const lang::String& fileName, bool reload) {
  const lang::String path = pathOf(fileName);
  bool made = false;
  TextGroupSet* set = obtain(
      m_texts, keyOf(fileName), path, reload, [&] { return lang::Ptr<TextGroupSet>(new TextGroupSet(path)); },
      [](TextGroupSet*, TextGroupSet*) {}, &made);
  // Registered before its locale list is read, so a set whose list fails to read stays, with no locales.
  if (made) set->loadLocaleCodes();
  return set;
}

void Resources::addSpriteSheet(const lang::String& key, SpriteSheet* sheet) {
  // Holds a reference to the argument throughout, so that reassigning the slot cannot free it when
  // it is the object already stored there.
  lang::Ptr<SpriteSheet> keep = sheet;
  Registered<SpriteSheet>& registered = m_sheets[key];
  removeNames(registered.object.ptr());
  // A null argument removes the old names and leaves an entry whose object is null under the key.
  if (sheet != nullptr) registerNames(key, sheet);
  registered.object = keep;
  // An object added this way holds no claim, so any release by its key removes it.
  registered.claims.clear();
}

void Resources::addCompoSpriteSet(const lang::String& key, CompoSpriteSet* set) {
  lang::Ptr<CompoSpriteSet> keep = set;
  Registered<CompoSpriteSet>& registered = m_compoSets[key];
  removeNames(registered.object.ptr());
  if (set != nullptr) registerNames(key, set);
  registered.object = keep;
  registered.claims.clear();
}

// Release.

void Resources::releaseSpriteSheet(const lang::String& fileOrKey) {
  // The one argument serves both as the source of the key and as the path whose claim is dropped.
  unregister(m_sheets, keyOf(fileOrKey), pathOf(fileOrKey), "Releasing spritesheet %s\n", fileOrKey,
             [&](SpriteSheet* sheet) { removeNames(sheet); });
}

void Resources::releaseCompoSpriteSet(const lang::String& fileOrKey) {
  unregister(m_compoSets, keyOf(fileOrKey), pathOf(fileOrKey), "Releasing spritesheet %s\n", fileOrKey,
             [&](CompoSpriteSet* set) { removeNames(set); });
}

void Resources::releaseFont(const lang::String& fileOrKey) {
  unregister(m_fonts, keyOf(fileOrKey), pathOf(fileOrKey), "Releasing font %s\n", fileOrKey, [](IFont*) {});
}

void Resources::releaseTextGroupSet(const lang::String& fileOrKey) {
  unregister(m_texts, keyOf(fileOrKey), pathOf(fileOrKey), "Releasing textgroupset %s\n", fileOrKey,
             [](TextGroupSet*) {});
}

// Lookups.

SpriteSheet* Resources::getSpriteSheet(const lang::String& key) const { return m_sheets.get(key).object.ptr(); }

CompoSpriteSet* Resources::getCompoSpriteSet(const lang::String& key) const {
  return m_compoSets.get(key).object.ptr();
}

TextGroupSet* Resources::getTextGroupSet(const lang::String& key) const { return m_texts.get(key).object.ptr(); }

IFont* Resources::getFontByKey(const lang::String& key) const { return m_fonts.get(key).object.ptr(); }

Sprite* Resources::getSprite(const lang::String& name) {
  const SpriteEntry& entry = m_sprites.get(name);
  // A name not in the table, or one registered as a composite sprite, gives null.
  return entry.kind == ENTRY_SPRITE ? entry.sprite.ptr() : nullptr;
}

CompoSprite* Resources::getCompoSprite(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  return entry.kind == ENTRY_COMPOSPRITE ? entry.compoSprite.ptr() : nullptr;
}

SpriteSheet* Resources::findSpriteSheet(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  // The owning sheet is found again through ownerKey, so it is null once that key has been
  // released.
  return entry.kind == ENTRY_SPRITE ? getSpriteSheet(entry.ownerKey) : nullptr;
}

CompoSpriteSet* Resources::findCompoSpriteSet(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  return entry.kind == ENTRY_COMPOSPRITE ? getCompoSpriteSet(entry.ownerKey) : nullptr;
}

const Resources::SpriteEntry& Resources::getSpriteEntry(const lang::String& name) const { return m_sprites.get(name); }

// Queue.

void Resources::queue(const QueueEntry& entry) {
  // Each pending entry is compared whatever its kind: audio by key, everything else by file name,
  // so a later request matching an earlier one is dropped.
  for (const QueueEntry& pending : m_queue) {
    if (entry.kind == QUEUE_AUDIO ? pending.key == entry.key : pending.file == entry.file) return;
  }
  m_queue.add(entry);
}

namespace {

Resources::QueueEntry queueEntry(const lang::String& file, const lang::String& key, int kind) {
  Resources::QueueEntry entry;
  entry.file = file;
  entry.key = key;
  entry.kind = kind;
  return entry;
}

}  // namespace

void Resources::queueCreateSpriteSheet(const lang::String& fileName) {
  queue(queueEntry(fileName, lang::String(), QUEUE_SPRITESHEET));
}

void Resources::queueCreateCompoSpriteSet(const lang::String& fileName) {
  queue(queueEntry(fileName, lang::String(), QUEUE_COMPOSPRITESET));
}

void Resources::queueCreateBitmapFont(const lang::String& fileName) {
  queue(queueEntry(fileName, lang::String(), QUEUE_BITMAPFONT));
}

void Resources::queueCreateSystemFont(const lang::String& fileName) {
  queue(queueEntry(fileName, lang::String(), QUEUE_SYSTEMFONT));
}

void Resources::queueCreateTextGroupSet(const lang::String& fileName) {
  queue(queueEntry(fileName, lang::String(), QUEUE_TEXTGROUPSET));
}

void Resources::queueCreateAudio(const lang::String& fileName, const lang::String& key) {
  queue(queueEntry(fileName, key, QUEUE_AUDIO));
}

void Resources::loadQueued() {
  if (m_queue.size() == 0) return;
  // Copied out and removed before it runs, so an entry whose load throws has already left the
  // queue and is not tried again.
  const QueueEntry entry = m_queue[0];
  m_queue.remove(0);
  performQueued(entry);
}

void Resources::loadAllQueued() {
  while (queueSize() != 0) loadQueued();
}

void Resources::performQueued(const QueueEntry& entry) {
  switch (entry.kind) {
    case QUEUE_SPRITESHEET:
      createSpriteSheet(entry.file, false);
      break;
    case QUEUE_COMPOSPRITESET:
      createCompoSpriteSet(entry.file, false);
      break;
    case QUEUE_BITMAPFONT:
      createBitmapFont(entry.file, false);
      break;
    case QUEUE_SYSTEMFONT:
      createSystemFont(entry.file, false);
      break;
    case QUEUE_TEXTGROUPSET:
      createTextGroupSet(entry.file, false);
      break;
    case QUEUE_AUDIO:
      // Queued audio is always created streamed.
      createAudio(entry.file, entry.key, true);
      break;
    default:
      break;
  }
}

// Drawing by name.

void Resources::drawSprite(const lang::String& name, float x, float y, Anchor anchor) const {
  const SpriteEntry& entry = m_sprites.get(name);
  // A name of neither kind draws nothing.
  if (entry.kind == ENTRY_SPRITE)
    entry.sprite->draw(m_context, x, y, anchor);
  else if (entry.kind == ENTRY_COMPOSPRITE)
    entry.compoSprite->draw(m_context, x, y, anchor);
}

void Resources::drawSprite(const lang::String& name, float x, float y, float w, float h, Anchor anchor) const {
  const SpriteEntry& entry = m_sprites.get(name);
  if (entry.kind == ENTRY_SPRITE)
    entry.sprite->draw(m_context, x, y, w, h, anchor);
  else if (entry.kind == ENTRY_COMPOSPRITE)
    entry.compoSprite->draw(m_context, x, y, anchor);
}

int Resources::getSpriteWidth(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  if (entry.kind == ENTRY_SPRITE) return entry.sprite->getWidth();
  if (entry.kind == ENTRY_COMPOSPRITE) return entry.compoSprite->getWidth();
  return 0;
}

int Resources::getSpriteHeight(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  if (entry.kind == ENTRY_SPRITE) return entry.sprite->getHeight();
  if (entry.kind == ENTRY_COMPOSPRITE) return entry.compoSprite->getHeight();
  return 0;
}

int Resources::getSpritePivotX(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  if (entry.kind == ENTRY_SPRITE) return entry.sprite->getPivotX();
  if (entry.kind == ENTRY_COMPOSPRITE) return entry.compoSprite->getPivotX();
  return 0;
}

int Resources::getSpritePivotY(const lang::String& name) const {
  const SpriteEntry& entry = m_sprites.get(name);
  if (entry.kind == ENTRY_SPRITE) return entry.sprite->getPivotY();
  if (entry.kind == ENTRY_COMPOSPRITE) return entry.compoSprite->getPivotY();
  return 0;
}

void Resources::setClipRect(const gr::Rect& rect) {
  m_clipRect = rect;
  // Kept here and written to the context's 2D render state at once.
  m_context->getRenderState2D().clipRect = rect;
}

// Fonts.

const IFont& Resources::requireFont(const char* action) const {
  // The message joins the action text, for example "No font is set while trying to draw string".
  if (!m_font)
    lang::throwError(lang::Exception(lang::Format(lang::String("No font is set while trying to ") + action)));
  return *m_font;
}

void Resources::useFont(const lang::String& key) {
  IFont* font = getFontByKey(key);
  // An unknown key leaves the current font and its name unchanged.
  if (font == nullptr) return;
  m_font = font;
  m_fontName = key;
}

int Resources::getStringWidth(const lang::String& text, int start, int count) const {
  return requireFont("get string width").getStringWidth(text, start, count);
}

int Resources::getFontHeight() const {
  const IFont& font = requireFont("get font height!");
  // Ascent plus descent, without leading: for 12 and 4 the height is 16.
  return font.getMaxAscending() + font.getMaxDescending();
}

int Resources::getFontLeading() const { return requireFont("get font leading").getLeading(); }

int Resources::getFontTracking() const { return requireFont("get font tracking").getTracking(); }

int Resources::getFontMaxAscending() const { return requireFont("get font max ascending").getMaxAscending(); }

int Resources::getFontMaxDescending() const { return requireFont("get font max descending").getMaxDescending(); }

// Texts.

const lang::String& Resources::getString(const lang::String& setKey, const lang::String& id) const {
  TextGroupSet* set = getTextGroupSet(setKey);
  // Without the set the id itself is answered; the result refers to the argument, so it must not
  // outlive the caller's id.
  if (set == nullptr) return id;
  // The text comes from the group for the current locale.
  return set->getTextGroup(m_locale)->get(id);
}

void Resources::useLocale(const lang::String& locale) { m_locale = locale; }

void Resources::loadLocale(const lang::String& setKey, const lang::String& locale) {
  TextGroupSet* set = getTextGroupSet(setKey);
  if (set == nullptr) return;
  lang::Ptr<TextGroupSet> keep = set;
  set->releaseTextGroup("ALL");
  set->loadTextGroup(locale);
}

void Resources::drawString(const lang::String& setKey, const lang::String& id, float x, float y, Anchor anchor) const {
  const IFont& font = requireFont("draw string");
  font.drawString(m_context, getString(setKey, id), x, y, anchor);
}

void Resources::drawString(const lang::String& setKey, const lang::String& id, int start, int count, float x, float y,
                           Anchor anchor) const {
  const IFont& font = requireFont("draw string");
  font.drawString(m_context, getString(setKey, id), start, count, x, y, anchor);
}

lang::String Resources::formatNumber(float value, int decimals) {
  // Room for every float: 39 integer digits, a sign, a point and 9 decimals.
  char text[64];
  // With no decimals the value is truncated toward zero within the int range: 3.99 gives "3",
  // -3e10 gives "-2147483648", and NaN fails every test and stays 0.
  if (decimals <= 0) {
    int whole = 0;
    // 2147483648.0f is 2^31, the smallest float above the int range, so converting it or anything
    // larger is never attempted.
    if (value >= 2147483648.0f)
      whole = 2147483647;
    else if (value <= -2147483648.0f)
      whole = -2147483647 - 1;
    else if (value == value)
      whole = int(value);
    std::snprintf(text, sizeof text, "%d", whole);
  } else {
    // At most 9 decimals are printed: 1.5 with 2 decimals gives "1.50".
    std::snprintf(text, sizeof text, "%.*f", decimals > MAX_DECIMALS ? MAX_DECIMALS : decimals, double(value));
  }
  return text;
}

void Resources::drawNumber(float value, int decimals, float x, float y, Anchor anchor) const {
  // drawNumber throws above 9 decimals instead of letting formatNumber cap them.
  if (decimals > MAX_DECIMALS)
    lang::throwError(
        lang::Exception(lang::Format("drawNumber supports only digits up to 9, trying to use {0}", decimals)));
  const lang::String text = formatNumber(value, decimals);
  // The empty set key finds no text set, so getString hands back the number text and it is drawn
  // with the current font.
  drawString(lang::String(), text, 0, text.length(), x, y, anchor);
}

// Audio output and input.

audio::AudioOutput& Resources::requireOutput(const char* action) const {
  if (!m_audioOutput)
    lang::throwError(
        lang::Exception(lang::Format(lang::String("Trying to ") + action + " but no audio output has been created")));
  return *m_audioOutput;
}

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioConfiguration& configuration) {
  // This object's reference to the previous output is dropped before the new one is constructed.
  m_audioOutput = nullptr;
  m_audioOutput = new audio::AudioOutput(configuration);
  return m_audioOutput.ptr();
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioConfiguration& configuration) {
  m_audioInput = nullptr;
  m_audioInput = new audio::AudioInput(configuration);
  return m_audioInput.ptr();
}

void Resources::releaseAudioOutput() { m_audioOutput = nullptr; }

void Resources::releaseAudioInput() { m_audioInput = nullptr; }

void Resources::startAudioOutput() { requireOutput("start audio output").startOutput(); }

void Resources::stopAudioOutput() {
  if (m_audioOutput) m_audioOutput->stopOutput();
}

void Resources::startAudioInput() {
  if (!m_audioInput)
    lang::throwError(lang::Exception("Trying to start audio input but no audio input has been created"));
  m_audioInput->startInput();
}

void Resources::stopAudioInput() {
  if (m_audioInput) m_audioInput->stopInput();
}

void Resources::setMasterVolume(float volume) {
  if (m_audioOutput) m_audioOutput->setMasterVolume(volume);
}

float Resources::getMasterVolume() const { return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.f; }

// Sounds.

audio::AudioClip* Resources::registerClip(const lang::String& key, audio::AudioClip* clip) {
  lang::Ptr<audio::AudioClip> keep = clip;
  lang::Ptr<audio::AudioClip>& slot = m_clips[key];
  // Replacing a key stops the old clip on the output before its reference is dropped.
  if (slot && m_audioOutput) m_audioOutput->stopClip(slot.ptr());
  slot = keep;
  return clip;
}

lang::Ptr<audio::AudioClip> Resources::decodeWhole(const lang::String& fileName, const lang::String& path) {
  lang::Ptr<io::FileInputStream> stream = new io::FileInputStream(path);
  lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(stream.ptr(), io::guessFileFormat(fileName));
  std::vector<unsigned char> bytes;
  int n = 0;
  // A reader that knows its size fills one buffer in a single read; otherwise the buffer grows
  // 4096 bytes at a time until a read comes back short.
  if (reader->dataSize() >= 0) {
    bytes.resize(size_t(reader->dataSize()));
    n = reader->readData(bytes.data(), 0, reader->dataSize());
  } else {
    for (;;) {
      bytes.resize(size_t(n) + DECODE_BLOCK);
      // Example: 10000 bytes of data read as 4096, 4096 and 1808, leaving n at 10000 in a buffer
      // of 12288.
      const int got = reader->readData(bytes.data() + n, n, DECODE_BLOCK);
      // A negative answer adds nothing and, not being a full block, ends the loop.
      if (got > 0) n += got;
      if (got != DECODE_BLOCK) break;
    }
  }
  const audio::AudioConfiguration configuration(reader->channels(), reader->bitsPerSample(), reader->sampleRate());
  // Only the first n bytes are handed to the clip, together with the format the reader reported.
  return new audio::AudioClip(m_audioOutput.ptr(), bytes.data(), n, configuration);
}

audio::AudioClip* Resources::createAudio(const lang::String& fileName, const lang::String& key, bool streamed) {
  // The output is required before any file is opened, so without one nothing is read or
  // registered.
  audio::AudioOutput& output = requireOutput("create audio");
  const lang::String path = pathOf(fileName);
  lang::Ptr<audio::AudioClip> clip =
      streamed ? lang::Ptr<audio::AudioClip>(new audio::AudioClip(&output, path)) : decodeWhole(fileName, path);
  return registerClip(key, clip.ptr());
}

audio::AudioClip* Resources::createAudio(const lang::String& key, const void* data, int count,
                                         const audio::AudioConfiguration& configuration) {
  audio::AudioOutput& output = requireOutput("create audio");
  lang::Ptr<audio::AudioClip> clip = new audio::AudioClip(&output, data, count, configuration);
  return registerClip(key, clip.ptr());
}

audio::CompositeAudioClip* Resources::createCompositeAudio(const lang::String& key,
                                                           lang::Array<lang::Ptr<audio::AudioClip>> clips) {
  lang::Ptr<audio::CompositeAudioClip> clip = new audio::CompositeAudioClip(m_audioOutput.ptr(), clips);
  registerClip(key, clip.ptr());
  return clip.ptr();
}

void Resources::releaseAudio(const lang::String& key) {
  // An unknown key is ignored.
  if (!m_clips.containsKey(key)) return;
  lang::Ptr<audio::AudioClip> clip = m_clips.get(key);
  if (m_audioOutput && clip) m_audioOutput->stopClip(clip.ptr());
  m_clips.remove(key);
}

audio::AudioClip* Resources::getAudioClip(const lang::String& key) const { return m_clips.get(key).ptr(); }

int Resources::playAudio(const lang::String& key, float volume, bool loop, int track) const {
  audio::AudioOutput& output = requireOutput("play audio clip");
  audio::AudioClip* clip = getAudioClip(key);
  // An unknown key answers -1, but only after an output was found to exist.
  if (clip == nullptr) return -1;
  return output.playClip(clip, volume, loop, track);
}

void Resources::stopAudio(const lang::String& key) const {
  audio::AudioOutput& output = requireOutput("stop audio clip");
  audio::AudioClip* clip = getAudioClip(key);
  if (clip != nullptr) output.stopClip(clip);
}

bool Resources::isAudioPlaying(const lang::String& key) const {
  audio::AudioClip* clip = getAudioClip(key);
  // Without an output or a clip the answer is false, where playAudio and stopAudio throw.
  return m_audioOutput && clip != nullptr && m_audioOutput->isClipPlaying(clip);
}

bool Resources::isAudioPlaying(int id) const { return m_audioOutput && m_audioOutput->isClipPlaying(id); }

// Pausing, resuming and stopping all clips each throw when no output exists.
void Resources::pauseAllAudio() const { requireOutput("pause all audio clips").pauseClips(); }

void Resources::resumeAllAudio() const { requireOutput("resume all audio clips").resumeClips(); }

void Resources::stopAllAudio() const { requireOutput("stop all audio clips").stopClips(); }

}  // namespace game
