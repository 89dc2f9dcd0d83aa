// The platform services on the TV: every one exists and gives its fixed answer; listeners and delegates are
// told at once where a service reports back.
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <pf/AlertBox.h>
#include <pf/AppSettings.h>
#include <pf/DeviceID.h>
#include <pf/DeviceInfo.h>
#include <pf/Launcher.h>
#include <pf/LocalNotifications.h>
#include <pf/Locale.h>
#include <pf/VideoPlayer.h>

#include <cstdio>
#include <functional>

namespace {

// Checks that each platform service on the TV can be made and gives a fixed answer. Each test
// builds the service through lang::Ptr and calls it directly, with no shared state between tests.
// Where a service takes a listener or delegate, small recorder types write down every callback.
// The tests then check that the callback came at once, during the call itself, or never came at
// all. Locale and DeviceInfo answer constant texts, and DeviceID answers bytes together with a
// hash text. Alert boxes, the launcher, app settings, notifications and the video player each
// refuse or fail in a fixed way.
TEST(PlatformServices, LocaleAndDeviceInfoAnswerFixedTexts) {
  lang::Ptr<pf::Locale> locale = new pf::Locale;
  // Calling twice shows that a repeated query answers the same single language.
  for (int call = 0; call < 2; ++call) {
    lang::Array<lang::String> languages = locale->getPreferedLanguages();
    ASSERT_EQ(languages.size(), 1);
    EXPECT_EQ(languages[0], "en_EN");
  }
  lang::Ptr<pf::DeviceInfo> info = new pf::DeviceInfo;
  for (const lang::String& answer :
       {info->getModel(), info->getManufacturer(), info->getOSName(), info->getOSVersion()})
    EXPECT_EQ(answer, "Unknown");
}

TEST(PlatformServices, TheDeviceIdentifierAgreesWithItsHash) {
  lang::Ptr<pf::DeviceID> device = new pf::DeviceID;
  lang::Array<unsigned char> id = device->getDeviceID();
  ASSERT_EQ(id.size(), pf::DeviceID::ID_BYTES);
  std::string hex;
  for (unsigned char byte : id) {
    char digits[3];
    // Each byte fits in two lowercase hex digits plus the terminator, so three chars never
    // truncate.
    snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  EXPECT_EQ(device->getDeviceIDHash(), hex.c_str());
  // The hash equals the hex of the ID and is 32 characters long, so both checks can pass only when
  // ID_BYTES is 16.
  EXPECT_EQ(device->getDeviceIDHash().length(), 32);
}

// One recorder serves both interfaces, so the callbacks from alert boxes and the launcher land in
// a single ordered list.
struct Recorder : pf::AlertBoxListener, pf::LauncherDelegate {
  std::vector<std::string> heard;
  void alertBoxClosed(pf::AlertBox* box, int button) override {
    heard.push_back("closed " + std::to_string(button) + (box ? " with box" : ""));
  }
  void launchCompleted(bool success) override { heard.push_back(success ? "launched" : "not launched"); }
};

TEST(PlatformServices, AlertBoxesCloseAtOnceWithoutAButton) {
  lang::Ptr<pf::AlertBox> box = new pf::AlertBox;
  Recorder recorder;
  EXPECT_EQ(box->show("Title", "Message", 2, nullptr), -1);
  // A null listener must not be called. With a listener, it is told at once, before show returns,
  // with button -1 and the box.
  EXPECT_EQ(box->show("Title", "Message", 2, &recorder), -1);
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"closed -1 with box"}));
}

TEST(PlatformServices, EveryLaunchFailsAndTheDelegateHearsOfMessagesAndMail) {
  lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
  Recorder recorder;
  EXPECT_FALSE(launcher->openSMS("1", "hi", "", ""));  // no delegate yet
  EXPECT_FALSE(launcher->open("file.txt"));
  EXPECT_FALSE(launcher->openURL("http://example.org/"));
  EXPECT_FALSE(launcher->openProgram("browser"));
  EXPECT_FALSE(launcher->canOpenProgram("browser"));
  EXPECT_FALSE(launcher->canOpenEmail());
  launcher->setDelegate(&recorder);
  // A URL launch with a delegate set reports nothing; the two "not launched" entries come from the
  // SMS and the email calls.
  EXPECT_FALSE(launcher->openURL("http://example.org/"));
  EXPECT_FALSE(launcher->openSMS("1", "hi", "", ""));
  EXPECT_FALSE(launcher->openEmail("a@example.org", "s", "b"));
  EXPECT_EQ(recorder.heard, std::vector<std::string>({"not launched", "not launched"}));
}

TEST(PlatformServices, AppSettingsHaveNoKeysAndTheGettersThrow) {
  lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
  EXPECT_FALSE(settings->isBoolean("volume"));
  EXPECT_FALSE(settings->isNumber("volume"));
  EXPECT_FALSE(settings->isString("volume"));
  const struct {
    std::function<void()> get;
    const char* message;
  } getters[] = {{[&] { settings->getBoolean("volume"); }, "AppSettings::getBoolean not supported"},
                 {[&] { settings->getNumber("volume"); }, "AppSettings::getNumber not supported"},
                 {[&] { settings->getString("volume"); }, "AppSettings::getString not supported"}};
  for (const auto& getter : getters) {
    try {
      // A getter that returns normally is a failure. A thrown lang::Exception must carry the exact
      // formatted message.
      getter.get();
      ADD_FAILURE() << getter.message << " did not throw";
    } catch (const lang::Exception& e) {
      EXPECT_EQ(e.getMessage().format(), getter.message);
    }
  }
}

struct Listener : pf::LocalNotificationsListener, pf::VideoPlayerObserver {
  int calls = 0;
  void notificationReceived(const lang::String&) override { ++calls; }
  void videoPlayEnded() override { ++calls; }
};

TEST(PlatformServices, NotificationsAndVideosDoNothing) {
  lang::Ptr<pf::LocalNotifications> notifications = new pf::LocalNotifications;
  Listener listener;
  notifications->addListener(&listener);
  EXPECT_FALSE(notifications->isAvailable());
  EXPECT_FALSE(notifications->addNotificationAfter("id", 10.f, "Come back"));
  EXPECT_FALSE(notifications->removeNotification("id"));
  notifications->removeAllNotifications();
  notifications->checkForNotifications();
  notifications->removeListener(&listener);
  lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
  EXPECT_FALSE(player->playFullscreen("intro.mp4", &listener));
  // Zero calls means neither the notification calls nor playFullscreen ever called the listener
  // back.
  EXPECT_EQ(listener.calls, 0);
}

}  // namespace
