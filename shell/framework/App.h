#pragma once

// The application base: the one object through which the shell drives the game.

#include <framework/TouchEvent.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace gr {
class Context;
}

namespace framework {

class OSInterface;

/// Abstract base of the application object. Keeps the OS interface it runs on, its data directory, the held
/// state of 91 keys, the touch list and the quit request. Its virtual operations are the input and life-cycle
/// events that the OS interface and the main loop deliver. One App is current at a time (App::get): the one
/// constructed last, until it is destroyed. Used on the host's thread only.
class App {
 public:
  /// The key types, 0 to 90; toString gives each its name, which the game uses as a script table key. Any
  /// other int value is no key: the key operations refuse it.
  // clang-format off
  enum KeyType : int {
    NONE, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    PAGEDOWN, PAGEUP, HOME, END, INSERT, DELETE, RETURN, SHIFT, CONTROL, TAB, SPACE, BACKSPACE, PAUSE, ESCAPE,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LEFT, RIGHT, UP, DOWN, LBUTTON, MBUTTON, RBUTTON,
    /// The digit keys "0" to "9".
    DIGIT_0, DIGIT_1, DIGIT_2, DIGIT_3, DIGIT_4, DIGIT_5, DIGIT_6, DIGIT_7, DIGIT_8, DIGIT_9,
    MULTIPLY, ADD, SUBTRACT, DIVIDE, LEFTSOFT, RIGHTSOFT, MIDDLE, ASTERISK, HASH, CLEAR, EDIT, SEND,
    VOLUME_UP, VOLUME_DOWN, KEY_GAMING_A, KEY_GAMING_B, KEY_BACK, KEY_MENU, KEY_ALT, DASH, KEY_ZOOM
  };
  // clang-format on

  /// Number of key types.
  static constexpr int KEY_COUNT = 91;

  /// The start-up settings, filled by the shell and the game's configuration hook before any App exists.
  /// Only the size is used on this platform; the other fields are settings that other platforms read.
  class Configuration {
   public:
    /// The game's title.
    lang::String title;
    /// Screen size in pixels (the shell sets 1920 x 1080); the graphics context is made this size.
    int width = 0;
    int height = 0;
    /// Colour depth of the video mode (the shell sets 32).
    int bitsPerPixel = 16;
    /// Switches of other platforms; the game sets the first.
    bool flags[5] = {true, true, false, false, false};
    /// Numbers of other platforms.
    int numbers[3] = {0, 0, 0};
    int count = 1;
    bool flag = false;
    int number = 0;
    lang::Array<int> values;
    /// The game's reverse-domain identifier.
    lang::String applicationId;
    int rate = 60;
    lang::String texts[2];
    lang::Array<int> moreValues;
    bool lastFlag = false;
  };

  /// Becomes the current App (replacing any earlier one) with no key held, no touch and no quit request; its
  /// data path is empty. os must outlive the App.
  explicit App(OSInterface* os);
  /// Stops being the current App (when it is the current one). May pass on an exception of the game's
  /// destructor; whoever deletes an App must be ready for it (deleteApp is).
  virtual ~App() noexcept(false);

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// The frame: dt in seconds within [0, 0.1]; the int is 3 from the main loop.
  virtual void update(float dt, gr::Context* context, int flags) = 0;
  /// A key changed to held (after the call the OS interface stores the held state).
  virtual void keyDown(KeyType key);
  /// A key changed to released.
  virtual void keyUp(KeyType key);
  /// The screen turned (not reported on the TV).
  virtual void orientationChanged();
  /// The screen size changed (not reported on the TV).
  virtual void resolutionChanged();
  /// The pointer's position in screen pixels.
  virtual void mouseMove(int x, int y);
  /// The pointer's relative motion (scaled raw motion).
  virtual void motion(double dx, double dy);
  /// Pointer controls appear (true) or go (false); answering false makes the OS interface ask again in the
  /// next pass. The base answers true.
  virtual bool setControlsPresent(bool present);
  /// Wheel steps, positive away from the user (not reported on the TV).
  virtual void mouseWheel(int delta);
  /// Appends the touch to the list.
  virtual void touchBegan(const TouchEvent& touch);
  /// Replaces the first touch with the same id; nothing without one.
  virtual void touchMoved(const TouchEvent& touch);
  /// Removes the first touch with the same id, keeping the others' order; nothing without one.
  virtual void touchEnded(const TouchEvent& touch);
  /// Empties the touch list.
  virtual void touchCancel();
  /// Releases every key (without keyUp calls) and empties the touch list; the argument is not used here.
  virtual void activate(bool active);
  /// The game was opened with a URL (not on the TV).
  virtual void loadFromUrl(const lang::String& url);
  /// Sound output starts (true) or stops; answers whether it did. The base answers true.
  virtual bool activateAudio(bool on);
  /// The remote's exit key: the game offers to quit.
  virtual void softQuit();

  /// The current App, null when there is none.
  static App* get();
  /// Whether there is a current App.
  static bool initialized();
  /// Deletes the current App (if any), leaves no App current and resets the save directory
  /// (io::AppDataRoot::reset). The slot and the save directory are cleared also when the App's destructor
  /// throws; the exception then passes on.
  static void deleteApp();
  /// The name of a key type ("A", "KEY_BACK", "0"); "" for a value outside 0..90.
  static const char* toString(KeyType key);
  /// Records that a step of the game's teardown failed (a script callback or a save made on the way out, or
  /// the App's destruction), so that the run ends with 1 however it ended before (Game_Main2). The caller logs
  /// the reason as an "ERROR" line.
  static void reportTeardownFailure();
  /// How many teardown failures were reported in this process so far.
  static unsigned teardownFailures();

  /// Requests the end of the game with an exit code (a later call replaces the code); there is no way back.
  void quit(int code);
  /// Whether quit was called.
  bool quitRequested() const { return m_quitRequested; }
  /// The code given to the last quit.
  int exitCode() const { return m_exitCode; }
  /// Stores the held state of a key; a value outside 0..90 is ignored.
  void setKeyDown(KeyType key, bool held);
  /// The held state of a key; false for a value outside 0..90.
  bool isKeyDown(KeyType key) const;
  /// The current touch points.
  const lang::Array<TouchEvent>& touches() const { return m_touches; }
  /// The App's data directory, relative to the OS interface's default data path.
  void setDataPath(const lang::String& directory);
  /// The OS interface's default data path, the data path and name joined and normalised: with the data
  /// directory /mnt/game, the data path "data" and the name "scripts/gamelogic.lua",
  /// "/mnt/game/data/scripts/gamelogic.lua". Throws io::IOException for a part over 249 bytes.
  lang::String path(const lang::String& name) const;
  /// The platform the App runs on.
  OSInterface* getOSInterface() const { return m_os; }

 private:
  OSInterface* m_os;
  io::PathName m_dataPath;
  bool m_keyDown[KEY_COUNT];
  bool m_quitRequested;
  int m_exitCode;
  lang::Array<TouchEvent> m_touches;
};

}  // namespace framework
