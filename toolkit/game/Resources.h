#pragma once

#include <audio/AudioClip.h>
#include <audio/AudioConfiguration.h>
#include <audio/AudioInput.h>
#include <audio/AudioOutput.h>
#include <audio/CompositeAudioClip.h>
#include <game/Anchor.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <gr/Rect.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace game {

/// The asset manager of the 2D toolkit: every sprite sheet, composite sprite set, font, localisation file and
/// sound of the game, kept in registries, drawn and played by name, and loaded either at once or through a
/// queue that spreads the loading over several calls. Everything runs on the caller's (the host's) thread.
///
/// Keys. Sheets, composite sprite sets, fonts and text group sets are registered under the base name of their
/// file (images/A.dat and A.png both have the key A); the files are opened relative to the base path
/// (setPath). The create and release operations take file names and reduce them to keys; every other
/// operation takes the key. Sounds are registered under a key of the caller's choice. Besides, one flat
/// registry maps every sprite and composite sprite name of every registered sheet and set to its object, so
/// drawing by name is one hash probe. When two registered sheets or sets define one name, the one registered
/// last answers it; releasing either removes the name.
///
/// Lifetime. The registries hold counted references. What the lookups hand out (sprites, composites, sheets,
/// sets, clips) are plain pointers valid while the object stays registered; code that keeps one longer takes a
/// lang::Ptr, and the object (sprites with their images, composites with their parts' sprites) then stays
/// usable after a release or reload of the file that made it. The current font is held counted too: releasing
/// or replacing it leaves the font it was selected as current and drawing.
///
/// Profiles. Files of one base name in different directories (two profiles of one sheet) share one registry
/// entry: the first one created is loaded, and the entry stays until every one of those files that was created
/// has been released again (or until the bare key is released). Creating the same file twice and releasing it
/// once releases it, as usual.
///
/// Name lookups never fail: an unregistered key or name gives null, 0, -1 (for a play) or no drawing, and
/// releasing it does nothing. Operations that need something not yet set up (a current font, an audio output)
/// throw lang::Exception with a sentence naming what is missing and what was tried.
class Resources : public lang::Object, public SpriteProvider {
 public:
  /// What a name of the flat sprite registry stands for.
  enum EntryKind : int {
    /// The name is not registered.
    ENTRY_NONE = 0,
    /// A sprite of a sheet.
    ENTRY_SPRITE = 1,
    /// A composite sprite of a set.
    ENTRY_COMPOSPRITE = 2,
  };

  /// One name of the flat sprite registry. The default value (kind ENTRY_NONE, empty key, no object) is what
  /// an unregistered name answers.
  struct SpriteEntry {
    /// ENTRY_NONE, ENTRY_SPRITE or ENTRY_COMPOSPRITE.
    int kind = ENTRY_NONE;
    /// Key of the sheet (sprites) or composite sprite set (composites) that registered the name.
    lang::String ownerKey;
    /// The sprite, for ENTRY_SPRITE.
    lang::Ptr<Sprite> sprite;
    /// The composite sprite, for ENTRY_COMPOSPRITE.
    lang::Ptr<CompoSprite> compoSprite;
  };

  /// What a queue entry creates when it is performed (always without reload).
  enum QueueKind : int {
    /// createSpriteSheet of the file.
    QUEUE_SPRITESHEET = 0,
    /// createCompoSpriteSet of the file.
    QUEUE_COMPOSPRITESET = 1,
    /// createBitmapFont of the file.
    QUEUE_BITMAPFONT = 2,
    /// createSystemFont of the file (creates nothing).
    QUEUE_SYSTEMFONT = 3,
    /// createTextGroupSet of the file.
    QUEUE_TEXTGROUPSET = 4,
    /// createAudio of the file under the entry's key, streamed.
    QUEUE_AUDIO = 5,
  };

  /// One pending load.
  struct QueueEntry {
    /// The file name exactly as it was queued.
    lang::String file;
    /// The sound's key (QUEUE_AUDIO); empty for the other kinds.
    lang::String key;
    /// A QueueKind.
    int kind = QUEUE_SPRITESHEET;
  };

  /// An empty manager drawing into the context (not owned; it must outlive the manager). The clip rectangle
  /// starts as (-10000, -10000, 10000, 10000), the locale as "en_EN", with no font, no output and no input.
  explicit Resources(gr::Context* context);
  /// Releases the queue, the sprite names, the sounds, the fonts, the composite sprite sets, the sheets and the
  /// text group sets, in this order, then the input and last the output (closing the device when nothing else
  /// holds it).
  ~Resources() override;

  // Base path.

  /// The directory against which every asset file name is resolved.
  void setPath(const lang::String& path);
  /// The base path.
  const io::PathName& getPath() const { return m_path; }
  /// The key of a file name: its base name (the last component without directory and extension).
  static lang::String keyOf(const lang::String& fileName);

  // Creation and registration. Each returns the object registered under the file's key afterwards. Without
  // reload a key already registered is answered at once and nothing is read; with reload the file is read and
  // replaces the registered object. A reader's failure propagates with no registry changed.

  /// Loads (or finds) the sprite sheet of the file and registers its sprite names.
  SpriteSheet* createSpriteSheet(const lang::String& fileName, bool reload);
  /// Loads (or finds) the composite sprite set of the file, resolving its parts' sprites through this manager
  /// (so the sheets they use must be registered first), and registers its composite names.
  CompoSpriteSet* createCompoSpriteSet(const lang::String& fileName, bool reload);
  /// Loads (or finds) the bitmap font of the file. The current font is not changed.
  IFont* createBitmapFont(const lang::String& fileName, bool reload);
  /// This platform has no system fonts: creates nothing, registers nothing and answers null.
  IFont* createSystemFont(const lang::String& fileName, bool reload);
  /// Registers (or finds) the text group set of the file and reads its locale list; no texts are loaded
  /// (loadLocale does that). When the locale list cannot be read, the set stays registered with no locales and
  /// the reader's exception propagates.
  TextGroupSet* createTextGroupSet(const lang::String& fileName, bool reload);
  /// Registers a sheet that already exists under the key as given (not reduced), replacing the one there.
  void addSpriteSheet(const lang::String& key, SpriteSheet* sheet);
  /// Registers a composite sprite set that already exists under the key as given, replacing the one there.
  void addCompoSpriteSet(const lang::String& key, CompoSpriteSet* set);

  // Release: each takes a file name or a key and reduces it to the key; an unregistered key does nothing.

  /// Unregisters the sheet and its sprite names.
  void releaseSpriteSheet(const lang::String& fileOrKey);
  /// Unregisters the composite sprite set and its composite names.
  void releaseCompoSpriteSet(const lang::String& fileOrKey);
  /// Unregisters the font; a current font stays current.
  void releaseFont(const lang::String& fileOrKey);
  /// Unregisters the text group set.
  void releaseTextGroupSet(const lang::String& fileOrKey);

  // Lookups; null for what is not registered.

  /// The sheet registered under the key.
  SpriteSheet* getSpriteSheet(const lang::String& key) const;
  /// The composite sprite set registered under the key.
  CompoSpriteSet* getCompoSpriteSet(const lang::String& key) const;
  /// The text group set registered under the key.
  TextGroupSet* getTextGroupSet(const lang::String& key) const;
  /// The font registered under the key (whether current or not).
  IFont* getFontByKey(const lang::String& key) const;
  /// The sprite of that name; null for composite names too.
  Sprite* getSprite(const lang::String& name) override;
  /// The composite sprite of that name; null for sprite names too.
  CompoSprite* getCompoSprite(const lang::String& name) const;
  /// The registered sheet that registered the sprite of that name; null for composite names.
  SpriteSheet* findSpriteSheet(const lang::String& name) const;
  /// The registered composite sprite set that registered the composite of that name; null for sprite names.
  CompoSpriteSet* findCompoSpriteSet(const lang::String& name) const;
  /// The flat registry's entry of the name; the default entry when it is not registered.
  const SpriteEntry& getSpriteEntry(const lang::String& name) const;

  // Load queue: loads performed later, first in first out, one per loadQueued.

  /// Queues createSpriteSheet of the file, unless an entry of any kind with the same file text is pending.
  void queueCreateSpriteSheet(const lang::String& fileName);
  /// Queues createCompoSpriteSet of the file (same de-duplication). Queue the sheets it uses before it.
  void queueCreateCompoSpriteSet(const lang::String& fileName);
  /// Queues createBitmapFont of the file (same de-duplication).
  void queueCreateBitmapFont(const lang::String& fileName);
  /// Queues createSystemFont of the file (same de-duplication); performing it creates nothing.
  void queueCreateSystemFont(const lang::String& fileName);
  /// Queues createTextGroupSet of the file (same de-duplication).
  void queueCreateTextGroupSet(const lang::String& fileName);
  /// Queues a streamed createAudio of the file under the key, unless a sound of that key is pending.
  void queueCreateAudio(const lang::String& fileName, const lang::String& key);
  /// Number of pending entries.
  int queueSize() const { return m_queue.size(); }
  /// The pending entries, the next one first.
  const lang::Array<QueueEntry>& getQueue() const { return m_queue; }
  /// Takes the first pending entry off the queue and performs it; nothing when the queue is empty. When
  /// performing throws, the entry is gone and the exception propagates.
  void loadQueued();
  /// Performs pending entries until none is left (or one throws).
  void loadAllQueued();

  // Drawing by name, into the context under its current 2D render state.

  /// Draws the sprite or composite sprite of that name at its own size with its anchored point at (x, y);
  /// nothing for an unregistered name.
  void drawSprite(const lang::String& name, float x, float y, Anchor anchor) const;
  /// Draws the sprite of that name stretched to w x h (a composite at its own size); nothing for an
  /// unregistered name.
  void drawSprite(const lang::String& name, float x, float y, float w, float h, Anchor anchor) const;
  /// Width in pixels of the sprite or composite of that name; 0 when unregistered.
  int getSpriteWidth(const lang::String& name) const;
  /// Height in pixels; 0 when unregistered.
  int getSpriteHeight(const lang::String& name) const;
  /// Pivot, pixels from the left edge; 0 when unregistered.
  int getSpritePivotX(const lang::String& name) const;
  /// Pivot, pixels from the top edge; 0 when unregistered.
  int getSpritePivotY(const lang::String& name) const;

  /// Stores the rectangle as given (not ordered, not cut to the screen) and sets it as the clip rectangle of
  /// the context's current 2D render state.
  void setClipRect(const gr::Rect& rect);
  /// The last rectangle set.
  const gr::Rect& getClipRect() const { return m_clipRect; }

  // Fonts. The metrics throw "No font is set while trying to ..." without a current font.

  /// Makes the font registered under the key current; an unregistered key keeps the previous font.
  void useFont(const lang::String& key);
  /// The current font; null before the first useFont of a registered key.
  IFont* getFont() const { return m_font.ptr(); }
  /// The key the current font was selected by; empty before.
  const lang::String& getFontName() const { return m_fontName; }
  /// Width in pixels of the code units [start, start + count) of the text itself in the current font.
  int getStringWidth(const lang::String& text, int start, int count) const;
  /// Maximum ascending plus maximum descending of the current font, pixels.
  int getFontHeight() const;
  /// Leading of the current font, pixels.
  int getFontLeading() const;
  /// Tracking of the current font, pixels.
  int getFontTracking() const;
  /// Maximum ascending of the current font, pixels.
  int getFontMaxAscending() const;
  /// Maximum descending of the current font, pixels.
  int getFontMaxDescending() const;

  // Texts and locales.

  /// The text of the id in the current locale's group of the text group set under the key. An unregistered key
  /// answers the id itself; a registered set whose current-locale group is not loaded throws the set's
  /// exception. The reference is valid while the group keeps the text (until the set is released or its
  /// locale loaded again) and, for an unregistered key, while the id lives: a caller that keeps the text
  /// copies it.
  const lang::String& getString(const lang::String& setKey, const lang::String& id) const;
  /// Makes the locale code current; loads nothing.
  void useLocale(const lang::String& locale);
  /// The current locale code ("en_EN" at first).
  const lang::String& getLocale() const { return m_locale; }
  /// Releases every loaded group of the set under the key, then loads the locale's group ("ALL": every
  /// locale); nothing for an unregistered key. The current locale is not changed. When the load fails the set
  /// is left with no group and the exception propagates.
  void loadLocale(const lang::String& setKey, const lang::String& locale);
  /// Draws the text of the id (getString) in the current font with its anchored point at (x, y). Throws "No
  /// font is set while trying to draw string" before the lookup when there is no current font.
  void drawString(const lang::String& setKey, const lang::String& id, float x, float y, Anchor anchor) const;
  /// Draws the code units [start, start + count) of the text of the id.
  void drawString(const lang::String& setKey, const lang::String& id, int start, int count, float x, float y,
                  Anchor anchor) const;
  /// Draws the value in the current font: with decimals 0 or less as an integer (truncated toward zero, values
  /// beyond the int range at its nearest end, NaN as 0), with 1 to 9 decimals as a fixed-point number. More
  /// than 9 decimals throw "drawNumber supports only digits up to 9, trying to use {0}".
  void drawNumber(float value, int decimals, float x, float y, Anchor anchor) const;
  /// The text drawNumber draws for the value and decimals (decimals at most 9).
  static lang::String formatNumber(float value, int decimals);

  // Audio output and input.

  /// Drops the current output first (closing its device unless something else holds it), then opens a new
  /// one, paused, in the configuration; returns it. Throws the output's exception when it cannot open.
  audio::AudioOutput* createAudioOutput(const audio::AudioConfiguration& configuration);
  /// Drops the current input, then creates one in the configuration; returns it.
  audio::AudioInput* createAudioInput(const audio::AudioConfiguration& configuration);
  /// Drops the manager's reference to the output.
  void releaseAudioOutput();
  /// Drops the manager's reference to the input.
  void releaseAudioInput();
  /// Starts the output; throws "Trying to start audio output but no audio output has been created" without one.
  void startAudioOutput();
  /// Stops the output; nothing without one.
  void stopAudioOutput();
  /// Starts the input; throws "Trying to start audio input but no audio input has been created" without one.
  void startAudioInput();
  /// Stops the input; nothing without one.
  void stopAudioInput();
  /// Passes the volume to the output; ignored without one.
  void setMasterVolume(float volume);
  /// The output's master volume; 0 without an output.
  float getMasterVolume() const;
  /// The output; null before createAudioOutput.
  audio::AudioOutput* getAudioOutput() const { return m_audioOutput.ptr(); }
  /// The input; null before createAudioInput.
  audio::AudioInput* getAudioInput() const { return m_audioInput.ptr(); }

  // Sounds by key. Registering a clip under a key stops the clip registered there before (every instance).

  /// Creates a clip of the file (resolved against the base path) and registers it under the key: streamed
  /// from the file while it plays, or decoded whole now. Throws "Trying to create audio but no audio output
  /// has been created" without an output, and the file's and reader's exceptions (the key keeps its clip).
  audio::AudioClip* createAudio(const lang::String& fileName, const lang::String& key, bool streamed);
  /// Creates a clip of a copy of count PCM bytes in the format and registers it under the key. Throws
  /// without an output, as above.
  audio::AudioClip* createAudio(const lang::String& key, const void* data, int count,
                                const audio::AudioConfiguration& configuration);
  /// Creates a clip that plays the clips one after another and registers it under the key. Needs no output.
  audio::CompositeAudioClip* createCompositeAudio(const lang::String& key,
                                                  lang::Array<lang::Ptr<audio::AudioClip>> clips);
  /// Stops the clip under the key (when there is an output) and unregisters it; nothing for an unknown key.
  void releaseAudio(const lang::String& key);
  /// The clip registered under the key, or null.
  audio::AudioClip* getAudioClip(const lang::String& key) const;
  /// Plays the clip under the key at the volume (1.0 unchanged), looping or not, on the track (0..7); returns
  /// the instance id, or -1 for an unknown key, a stopped output or a full track. Throws "Trying to play audio
  /// clip but no audio output has been created" without an output.
  int playAudio(const lang::String& key, float volume, bool loop, int track) const;
  /// Stops every instance of the clip under the key; nothing for an unknown key. Throws "Trying to stop audio
  /// clip but no audio output has been created" without an output.
  void stopAudio(const lang::String& key) const;
  /// Whether an instance of the clip under the key is not stopped; false without an output or for an unknown
  /// key.
  bool isAudioPlaying(const lang::String& key) const;
  /// Whether the instance with the id is not stopped; false without an output.
  bool isAudioPlaying(int id) const;
  /// Pauses every instance; throws "Trying to pause all audio clips but no audio output has been created".
  void pauseAllAudio() const;
  /// Resumes every instance; throws "Trying to resume all audio clips but no audio output has been created".
  void resumeAllAudio() const;
  /// Stops every instance; throws "Trying to stop all audio clips but no audio output has been created".
  void stopAllAudio() const;

  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

 private:
  /// One object registered under a key, with the joined paths of the files created under that key since it
  /// was last released (more than one when profiles of one base name share the key).
  template <class T>
  struct Registered {
    lang::Ptr<T> object;
    lang::Array<lang::String> claims;
  };
  template <class T>
  using Registry = lang::Hashtable<lang::String, Registered<T>>;

  gr::Context* m_context;
  gr::Rect m_clipRect;
  lang::Ptr<audio::AudioOutput> m_audioOutput;
  lang::Ptr<audio::AudioInput> m_audioInput;
  lang::Ptr<IFont> m_font;
  lang::String m_fontName;
  io::PathName m_path;
  lang::String m_locale;
  Registry<TextGroupSet> m_texts;
  Registry<SpriteSheet> m_sheets;
  Registry<CompoSpriteSet> m_compoSets;
  Registry<IFont> m_fonts;
  lang::Hashtable<lang::String, lang::Ptr<audio::AudioClip>> m_clips;
  lang::Hashtable<lang::String, SpriteEntry> m_sprites;
  lang::Array<QueueEntry> m_queue;

  /// The base path joined with the file name.
  lang::String pathOf(const lang::String& fileName) const;
  void queue(const QueueEntry& entry);
  void performQueued(const QueueEntry& entry);

  void removeNames(const SpriteSheet* sheet);
  void removeNames(const CompoSpriteSet* set);
  void registerNames(const lang::String& key, const SpriteSheet* sheet);
  void registerNames(const lang::String& key, const CompoSpriteSet* set);

  /// The current font, or throws "No font is set while trying to {0}".
  const IFont& requireFont(const char* action) const;
  /// The output, or throws "Trying to {0} but no audio output has been created".
  audio::AudioOutput& requireOutput(const char* action) const;
  /// Stores the clip under the key, stopping the clip registered there before.
  audio::AudioClip* registerClip(const lang::String& key, audio::AudioClip* clip);
  /// Reads all PCM data of the file into a new in-memory clip.
  lang::Ptr<audio::AudioClip> decodeWhole(const lang::String& fileName, const lang::String& path);
};

}  // namespace game
