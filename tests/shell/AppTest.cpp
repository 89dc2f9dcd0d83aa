// The application base and the smart TV's platform answers: key names and held states, touches, the current
// App, deleting it, data paths, and the OS interface's fixed answers and teardown order.
#include <framework/SmartTVOSInterface.h>
#include <gtest/gtest.h>
#include <io/AppDataRoot.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

#include <set>

#include "LogCapture.h"
#include "RecordingApp.h"

namespace shelltest {
namespace {

using framework::App;
using framework::SmartTVOSInterface;
using framework::TouchEvent;

class AppBase : public ::testing::Test {
 protected:
  // The arrays are plain char so that argv can be a char* array, like the argument vector main
  // receives.
  char empty[1] = "";
  char data[10] = "/mnt/game";
  // The vector holds an empty program name, then the data directory, then a null pointer after the
  // two arguments. getDefaultDataPath answers that second argument.
  char* argv[3] = {empty, data, nullptr};
  // The interface is built with argc 2, a 1920x1080 screen and no event manager or recogniser.
  SmartTVOSInterface os{2, argv, 1920, 1080, nullptr, nullptr};
};

// The table checks sampled enum values and their names; digits are named by the digit alone. The
// loop then walks every value from 0 to KEY_COUNT-1. A set of exactly KEY_COUNT names means no two
// keys share a name, and the missing "" means every key in range has one.
TEST_F(AppBase, KeyTypesHaveTheirNames) {
  const struct {
    App::KeyType key;
    int value;
    const char* name;
  } table[] = {{App::NONE, 0, "NONE"},
               {App::A, 1, "A"},
               {App::Z, 26, "Z"},
               {App::PAGEDOWN, 27, "PAGEDOWN"},
               {App::RETURN, 33, "RETURN"},
               {App::ESCAPE, 40, "ESCAPE"},
               {App::F12, 52, "F12"},
               {App::LBUTTON, 57, "LBUTTON"},
               {App::DIGIT_0, 60, "0"},
               {App::DIGIT_9, 69, "9"},
               {App::MULTIPLY, 70, "MULTIPLY"},
               {App::VOLUME_UP, 82, "VOLUME_UP"},
               {App::KEY_GAMING_A, 84, "KEY_GAMING_A"},
               {App::KEY_BACK, 86, "KEY_BACK"},
               {App::KEY_ZOOM, 90, "KEY_ZOOM"}};
  for (const auto& row : table) {
    EXPECT_EQ(int(row.key), row.value) << row.name;
    EXPECT_STREQ(App::toString(row.key), row.name);
  }
  std::set<std::string> names;
  for (int k = 0; k < App::KEY_COUNT; ++k) names.insert(App::toString(App::KeyType(k)));
  EXPECT_EQ(names.size(), size_t(App::KEY_COUNT));
  EXPECT_EQ(names.count(""), 0u);
}

// -1, KEY_COUNT and 1000 lie outside 0..KEY_COUNT-1. toString answers "" for them and setKeyDown
// leaves them up. The last loop shows that these refused presses set no key in range either.
TEST_F(AppBase, KeyTypesOutsideTheTableAreRefused) {
  RecordingApp app(&os);
  for (int k : {-1, App::KEY_COUNT, 1000}) {
    App::KeyType key = App::KeyType(k);
    EXPECT_STREQ(App::toString(key), "") << k;
    app.setKeyDown(key, true);
    EXPECT_FALSE(app.isKeyDown(key)) << k;
  }
  for (int k = 0; k < App::KEY_COUNT; ++k) EXPECT_FALSE(app.isKeyDown(App::KeyType(k)));
}

// activate(true) drops every held key and touch. The recorded calls stay empty, so the App is told
// of none of these releases.
TEST_F(AppBase, ActivateReleasesEveryKeyWithoutKeyUp) {
  RecordingApp app(&os);
  app.setKeyDown(App::LBUTTON, true);
  app.setKeyDown(App::KEY_ZOOM, true);
  app.touchBegan(TouchEvent(1, 2, 3));
  app.activate(true);
  EXPECT_FALSE(app.isKeyDown(App::LBUTTON));
  EXPECT_FALSE(app.isKeyDown(App::KEY_ZOOM));
  EXPECT_EQ(app.touches().size(), 0);
  EXPECT_TRUE(app.calls.empty());
}

// Touches keep their begin order, and a repeated id is kept as a second entry. Move and end act
// only on the first touch with the id; an unknown id changes nothing. Trace: after the moves the
// list is (1,10,10), (2,25,26), (2,30,30). Ending id 1 leaves the two id-2 touches, with y 26 then
// 30.
TEST_F(AppBase, TouchListKeepsOrderAndMatchesTheFirstId) {
  RecordingApp app(&os);
  app.touchBegan(TouchEvent(1, 10, 10));
  app.touchBegan(TouchEvent(2, 20, 20));
  app.touchBegan(TouchEvent(2, 30, 30));
  app.touchMoved(TouchEvent(2, 25, 26));  // the first with id 2 only
  app.touchMoved(TouchEvent(9, 0, 0));    // no such id
  ASSERT_EQ(app.touches().size(), 3);
  EXPECT_EQ(app.touches()[1].x, 25);
  EXPECT_EQ(app.touches()[2].x, 30);
  app.touchEnded(TouchEvent(9, 0, 0));
  EXPECT_EQ(app.touches().size(), 3);
  app.touchEnded(TouchEvent(1, 0, 0));
  ASSERT_EQ(app.touches().size(), 2);
  EXPECT_EQ(app.touches()[0].y, 26);
  EXPECT_EQ(app.touches()[1].y, 30);
  // touchCancel drops all remaining touches at once.
  app.touchCancel();
  EXPECT_EQ(app.touches().size(), 0);
}

// A later quit does not clear the request, and exitCode answers the latest code: 7, not 3.
TEST_F(AppBase, QuitIsForGoodAndKeepsTheLastCode) {
  RecordingApp app(&os);
  EXPECT_FALSE(app.quitRequested());
  app.quit(3);
  app.quit(7);
  EXPECT_TRUE(app.quitRequested());
  EXPECT_EQ(app.exitCode(), 7);
}

// The current App is the most recently constructed one. Deleting an older App leaves the current
// one in place; deleting the current one empties the slot.
TEST_F(AppBase, TheLastConstructedAppIsCurrentUntilItIsDestroyed) {
  EXPECT_FALSE(App::initialized());
  auto* first = new RecordingApp(&os);
  EXPECT_EQ(App::get(), first);
  auto* second = new RecordingApp(&os);
  EXPECT_EQ(App::get(), second);
  delete first;  // not the current one
  EXPECT_EQ(App::get(), second);
  delete second;
  EXPECT_FALSE(App::initialized());
  EXPECT_EQ(App::get(), nullptr);
}

class FailingApp : public RecordingApp {
 public:
  using RecordingApp::RecordingApp;
  // noexcept(false) lets the exception leave the destructor; a destructor is implicitly noexcept,
  // and throwing from it would otherwise call std::terminate.
  ~FailingApp() noexcept(false) override { lang::throwError(lang::Exception(lang::Format("cannot save"))); }
};

TEST_F(AppBase, DeleteAppClearsTheSlotAndTheSaveRootsEvenWhenTheAppThrows) {
  io::AppDataRoot::set("/save", 7);
  // No pointer is kept, so only deleteApp frees this App.
  new FailingApp(&os);
  // deleteApp passes on the destructor's exception, yet the slot is empty afterwards and the save
  // root is reset.
  EXPECT_THROW(App::deleteApp(), lang::Exception);
  EXPECT_FALSE(App::initialized());
  EXPECT_EQ(io::AppDataRoot::current().path(), "");
  EXPECT_EQ(io::AppDataRoot::current().directory(), -1);

  io::AppDataRoot::set("/save", 7);
  // The reset also happens with no App at all, and it leaves the root unlocked.
  App::deleteApp();  // without an App
  EXPECT_EQ(io::AppDataRoot::current().path(), "");
  EXPECT_FALSE(io::AppDataRoot::current().isLockedByGame());
}

// path joins the data directory from argv, the data path and the name with slashes, and it folds
// "." and "..". So "./scripts/../shaders/2d-sprite" lands in shaders/ under data. An empty name
// keeps the trailing slash.
TEST_F(AppBase, PathJoinsTheDataDirectoryTheDataPathAndTheName) {
  RecordingApp app(&os);
  EXPECT_EQ(app.path("scripts/gamelogic.lua"), "/mnt/game/scripts/gamelogic.lua");
  app.setDataPath("data");
  EXPECT_EQ(app.path("scripts/gamelogic.lua"), "/mnt/game/data/scripts/gamelogic.lua");
  EXPECT_EQ(app.path("./scripts/../shaders/2d-sprite"), "/mnt/game/data/shaders/2d-sprite");
  EXPECT_EQ(app.path(""), "/mnt/game/data/");
  // A 300-character name makes path throw IOException instead of answering.
  EXPECT_THROW(app.path(lang::String(std::string(300, 'x').c_str())), io::IOException);
}

TEST_F(AppBase, TheTVAnswersThePlatformOperations) {
  EXPECT_EQ(os.getDefaultDataPath(), "/mnt/game");
  EXPECT_FALSE(os.isSilentProfile());
  EXPECT_TRUE(os.isFullscreen());
  EXPECT_FALSE(os.isMouseCaptured());
  // Capture and the pointer position are stored by the interface and read back unchanged.
  EXPECT_TRUE(os.captureMouse(true));
  EXPECT_TRUE(os.isMouseCaptured());
  EXPECT_TRUE(os.setMousePosition(12, 34));
  EXPECT_EQ(os.pointerX(), 12);
  EXPECT_EQ(os.pointerY(), 34);
  EXPECT_EQ(os.sensitivityScale(10), 7);
  os.setResolution(640, 480);
  EXPECT_EQ(os.width(), 640);

  // With argc 1 and no vector there is no data argument, so the default data path is empty.
  SmartTVOSInterface noData(1, nullptr, 1920, 1080, nullptr, nullptr);
  EXPECT_EQ(noData.getDefaultDataPath(), "");
}

// The interface's destructor releases its three owners. Each release appends " after" once the
// line "INFO: ~SmartTVOSInterface()" is logged. The expected vector therefore checks both the
// order recogniser, event manager, App and that all three come after that log line.
TEST_F(AppBase, TheOSInterfaceLetsGoOfRecogniserEventManagerAndAppInThisOrder) {
  std::vector<std::string> order;
  // Clearing first keeps an earlier test's destructor line from counting here.
  LogCapture::clear();
  {
    // Each release notes whether the destructor's log line came first.
    auto note = [&order](const char* what) {
      // This inner lambda is the owner's deleter; it ignores the pointer it is handed.
      return [&order, what](auto) {
        order.push_back(std::string(what) + (LogCapture::has("INFO: ~SmartTVOSInterface()") ? " after" : ""));
      };
    };
    SmartTVOSInterface tv(2, argv, 1920, 1080, SmartTVOSInterface::EventManagerOwner(nullptr, note("event manager")),
                          SmartTVOSInterface::RecogniserOwner(nullptr, note("recogniser")));
    // The App's deleter records "app after" whenever it runs. It comes last only if the interface
    // lets go of its shared App after the other two.
    tv.setApp(std::shared_ptr<App>(new RecordingApp(&tv), [&order](App* app) {
      order.push_back("app after");
      delete app;
    }));
  }
  EXPECT_EQ(order, std::vector<std::string>({"recogniser after", "event manager after", "app after"}));
}

}  // namespace
}  // namespace shelltest
