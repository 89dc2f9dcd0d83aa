// Platform, time and stub bindings: calendar time and differences, device information, launching, local
// notifications, video, sleep, quitting, logging, window and pointer settings, and the functions of online
// services this platform lacks, which answer with fixed values.

#include <GameLua.h>
#include <framework/App.h>
#include <framework/Log.h>
#include <framework/OSInterface.h>
#include <lang/Debug.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <pf/DeviceInfo.h>
#include <pf/Launcher.h>
#include <pf/LocalNotifications.h>
#include <pf/VideoPlayer.h>

#include <cmath>
#include <ctime>

// --- Time ---

namespace {

// A script's number as an int: toward zero, the int range's nearest end beyond it, 0 for NaN.
int toInt(float value) {
  // 2147483648 is 2^31 and is exact as a float, and the next float below it is 2147483520, so any
  // value that reaches this test is too large for an int; 3e9, for example, gives 2147483647.
  if (value >= 2147483648.0f) return 2147483647;
  if (value <= -2147483648.0f) return -2147483647 - 1;
  // NaN is the only value that is unequal to itself, so it gives 0. Every other value that gets
  // here lies strictly inside the int range and truncates safely, so -2.7 gives -2.
  return value == value ? int(value) : 0;
}

}  // namespace

// Builds a table of the current local calendar fields on the object's own Lua state. struct tm
// counts years from 1900 and months from 0, so both are shifted back to ordinary calendar numbers.
lua::LuaTable GameLua::getCurrentTime() {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  // localtime_r fills the caller's struct instead of a shared static one.
  localtime_r(&now, &local);
  lua::LuaTable date(state());
  date.setNumber("year", float(local.tm_year + 1900));
  date.setNumber("month", float(local.tm_mon + 1));
  date.setNumber("day", float(local.tm_mday));
  date.setNumber("hour", float(local.tm_hour));
  date.setNumber("minutes", float(local.tm_min));
  date.setNumber("seconds", float(local.tm_sec));
  return date;
}

// Reads the date table at stack index `index` as a local time. Year, month and day are read as
// they stand, while hour, minutes and seconds default to 0 when they are not numbers.
std::time_t GameLua::readDate(lua::LuaState* state, int index) {
  lua::LuaTable date = state->toTable(index);
  std::tm local = {};
  // The offsets apply before the conversion, so that an extreme year or month stays within the int range.
  local.tm_year = toInt(date.getNumber("year") - 1900);
  local.tm_mon = toInt(date.getNumber("month") - 1);
  local.tm_mday = toInt(date.getNumber("day"));
  local.tm_hour = date.isNumber("hour") ? toInt(date.getNumber("hour")) : 0;
  local.tm_min = date.isNumber("minutes") ? toInt(date.getNumber("minutes")) : 0;
  local.tm_sec = date.isNumber("seconds") ? toInt(date.getNumber("seconds")) : 0;
  // The zone's rules decide whether daylight saving applies at that date: a date in summer is summer time.
  local.tm_isdst = -1;
  // mktime normalises out-of-range fields, so month 13 rolls into the next year and day 0 becomes
  // the last day of the month before. It returns (time_t)-1 when the date cannot be represented.
  return std::mktime(&local);
}

// Pushes the absolute difference between the dates at stack indices 1 and 2, as days, hours,
// minutes and seconds, and tells Lua that one value was returned. For example, 90061 seconds gives
// 1 day, 1 hour, 1 minute and 1 second.
int GameLua::getTimeDifference(lua::LuaState* state) {
  double seconds = std::fabs(std::difftime(readDate(state, 1), readDate(state, 2)));
  // Dates far apart (or beyond what the calendar converts) keep their difference within the integer's range.
  unsigned long long s = seconds < 1e18 ? static_cast<unsigned long long>(seconds) : 1000000000000000000ull;
  lua::LuaTable difference(state);
  // Each field keeps only what is left below the next larger unit: s / 3600 % 24 drops the whole
  // days, and s / 60 % 60 drops the whole hours.
  difference.setNumber("days", float(s / 86400));
  difference.setNumber("hours", float(s / 3600 % 24));
  difference.setNumber("minutes", float(s / 60 % 60));
  difference.setNumber("seconds", float(s % 60));
  // The table is pushed onto the interpreter's stack, and the return value of 1 tells Lua how many
  // results to take from it.
  lua::LuaState::pushTable(state->interpreter(), &difference);
  return 1;
}

// The result is signed: it is positive when the first date is later. Stored as a float, it loses
// whole-second precision above 2^24 seconds, which is about 194 days.
int GameLua::getTimeDifferenceInSeconds(lua::LuaState* state) {
  double seconds = std::difftime(readDate(state, 1), readDate(state, 2));
  state->pushNumber(float(seconds));
  return 1;
}

// --- Application and OS interface ---

void GameLua::requestExit() { app->quit(0); }

// The text is passed as an argument to "%s", so percent signs in a script's string are never read
// as format directives.
void GameLua::print(const lang::String& text) { lang::Debug::printf("%s", text.c_str()); }

// While the game is on, the OS is asked not to sleep. Turning the game off allows sleep again.
void GameLua::setGameOn(bool on) { app->getOSInterface()->allowSleep(!on); }

void GameLua::captureMouse(bool capture) { app->getOSInterface()->captureMouse(capture); }

bool GameLua::isMouseCaptured() { return app->getOSInterface()->isMouseCaptured(); }

void GameLua::setFullScreenMode(bool fullscreen) { app->getOSInterface()->setFullscreen(fullscreen); }

bool GameLua::isInFullScreenMode() { return app->getOSInterface()->isFullscreen(); }

// Each size is truncated toward zero and clamped to the int range, so 1279.9 gives 1279 and NaN
// gives 0.
void GameLua::setResolution(float width, float height) {
  app->getOSInterface()->setResolution(toInt(width), toInt(height));
}

bool GameLua::setMousePosition(int x, int y) { return app->getOSInterface()->setMousePosition(x, y); }

// Updates stop and audio is muted only when the player reports that playback started.
// videoPlayEnded reverses both steps.
void GameLua::playVideo(const lang::String& fileName) {
  if (videoPlayer->playFullscreen(app->path(fileName), this)) {
    app->getOSInterface()->stopUpdate();
    app->activateAudio(false);
  }
}

// Restarts updates and audio unconditionally, so calling it when no video was started still
// resumes both.
void GameLua::videoPlayEnded() {
  app->getOSInterface()->startUpdate();
  app->activateAudio(true);
}

// --- Device information and launching ---

lang::String GameLua::getOSName() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo)->getOSName(); }
// Each query builds a new DeviceInfo that lives only for the expression. The other device getters
// beside it do the same.
lang::String GameLua::getOSVersion() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo)->getOSVersion(); }
lang::String GameLua::getModel() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo)->getModel(); }
lang::String GameLua::getManufacturer() { return lang::Ptr<pf::DeviceInfo>(new pf::DeviceInfo)->getManufacturer(); }

// Like canOpenProgram, this creates a new Launcher for each call and returns its answer unchanged.
bool GameLua::openProgram(const lang::String& program) {
  return lang::Ptr<pf::Launcher>(new pf::Launcher)->openProgram(program);
}

bool GameLua::canOpenProgram(const lang::String& program) {
  return lang::Ptr<pf::Launcher>(new pf::Launcher)->canOpenProgram(program);
}

// --- Local notifications ---

bool GameLua::addNotificationAfter(const lang::String& id, float seconds, const lang::String& text) {
  return localNotifications->addNotificationAfter(id, seconds, text);
}

bool GameLua::removeNotification(const lang::String& id) { return localNotifications->removeNotification(id); }

void GameLua::removeAllNotifications() { localNotifications->removeAllNotifications(); }

// Only the name is stored. notificationReceived looks the function up on each delivery, and an
// empty name turns delivery off.
void GameLua::setNotificationCallback(const lang::String& functionName) { notificationCallback = functionName; }

// Calls the script function named by notificationCallback with the notification text as its one
// argument, and expects no results.
void GameLua::notificationReceived(lang::String const& text) {
  if (notificationCallback.length() == 0) return;
  // The restore object resets the Lua stack when it goes out of scope, so the pushed function and
  // text leave nothing behind.
  lua::LuaStackRestore restore(state());
  pushMember(notificationCallback);
  state()->pushString(text);
  state()->call(1, 0);
}

// --- Services this platform lacks ---

void GameLua::createDirectory(const lang::String&) {}
bool GameLua::checkDirectory(const lang::String&) { return false; }
void GameLua::requestCurrentTimeOnServer() {}
void GameLua::importJSONToLuaTable(const lang::String&, const lang::String&) {}
lang::String GameLua::exportLuaTableAsJSON(const lang::String&) { return ""; }
lang::String GameLua::getJSONHash(const lang::String&) { return ""; }
lang::String GameLua::GetJSONDiff(const lang::String&, const lang::String&) { return ""; }
lang::String GameLua::decodeBase64(const lang::String&) { return ""; }
void GameLua::goToTaskSwitcherLua() {}
void GameLua::activateZyrelUI() {}
void GameLua::activateZyrelUIAtProfile() {}
void GameLua::deactivateZyrelUI() {}
void GameLua::postHighscore(const lang::String&, float, bool) {}
void GameLua::unlockAchievement(const lang::String&, const lang::String&) {}
void GameLua::showZyrelSplash() {}
bool GameLua::isZyrelSplashShowing() { return false; }
bool GameLua::isZyrelUIShowing() { return false; }
bool GameLua::userEnabledZyrel() { return false; }
void GameLua::avoidZyrelBackgroundActivity(bool) {}
void GameLua::initGameCenter() {}
void GameLua::getLeaderboardScoresForPlayers() {}
void GameLua::getLeaderboardScoresForRange(const lang::String&, float, float) {}
void GameLua::showLeaderboards() {}
void GameLua::showAchievements() {}
void GameLua::showAdvertisement() {}
void GameLua::hideAdvertisement() {}
void GameLua::showVideoAdvertisement() {}
void GameLua::requestVideoAd() {}
void GameLua::requestAndShowVideo() {}
void GameLua::requestAd() {}
void GameLua::stopAds() {}
void GameLua::showExpandableAd() {}
void GameLua::requestExpandableAd() {}
void GameLua::logFlurryEvent(const lang::String&) {}
void GameLua::logFlurryEventWithParam(const lang::String&, const lang::String&, const lang::String&) {}
void GameLua::logFlurryEventWithParams(const lang::String&, const lang::String&) {}
bool GameLua::hasLocationCapability() { return false; }
void GameLua::requestLatestVersionNumber() {}
void GameLua::checkForUpdates() {}
void GameLua::callVersionUpdater() {}
lang::String GameLua::getClipboardText() { return ""; }
void GameLua::enableMotion(bool) {}
bool GameLua::isMotionEnabled() { return false; }
// Unlike the silent functions around it, this one writes a debug line each time it is called.
void GameLua::checkMainMenuAd(const lang::String&) {
  lang::Debug::printf("Native: checkMainMenuAd() not implemented\n");
}

// The objects passed in are neither stored nor used.
void GameLua::prepareGameCenter(GameCenter*, lang::String, lang::String) {}
void GameLua::removeGameCenter() {}
void GameLua::removeSupport() {}
void GameLua::getFriends() {}
void GameLua::setFriends(lang::Hashtable<lang::String, lang::String>&) {}
void GameLua::getLeaderboardCategories() {}
void GameLua::setLeaderboardCategories(lang::Hashtable<lang::String, lang::String>&) {}
void GameLua::getLeaderboardScoresForFriends(lang::String) {}
void GameLua::setLeaderboardScores(lang::Array<ScoreData>, lang::String, int, int, int) {}
void GameLua::getAchievements() {}
void GameLua::setAchievements(lang::Array<AchievementData>) {}
void GameLua::setAchievementMetaData(lang::Array<AchievementData>) {}
void GameLua::getLeaderboardScoreForLocalPlayer(lang::String) {}
void GameLua::showAchievementPopUp(lang::String) {}
void GameLua::highScoresPosted(lang::String) {}
void GameLua::stopMainMenuAnimation(lang::String) {}
void GameLua::hideLoadingInitGameCenter() {}
void GameLua::setAchievementsLoading(bool) {}
void GameLua::prepareAdMob(Admob*) {}
void GameLua::requestAdCallback(bool) {}
void GameLua::startAdTimer() {}
void GameLua::setVideoReady(bool) {}
void GameLua::hidingFinished() {}
void GameLua::fullScreenAdDisappeared(bool) {}
void GameLua::latestVersionProc(lang::String) {}
void GameLua::updateCheckProc() {}
// The expandable-ad events still reach the scripts. Each one calls the script function of the same
// name with no arguments.
void GameLua::onExpandableAdWasHidden() { call("onExpandableAdWasHidden"); }
void GameLua::onExpandableAdWillExpand() { call("onExpandableAdWillExpand"); }
void GameLua::onExpandableAdRequestFailed() { call("onExpandableAdRequestFailed"); }
void GameLua::onExpandableAdReady() { call("onExpandableAdReady"); }
