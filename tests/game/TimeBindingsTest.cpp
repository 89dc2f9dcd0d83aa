// The calendar bindings against the system's `date` in two time zones, one with daylight saving: the current
// local time, and differences between local dates on either side of a change of the clocks.

#include <gtest/gtest.h>
#include <lua/LuaException.h>

#include <cstdlib>
#include <ctime>

#include "GameTestSupport.h"

namespace {

using gametest::Harness;
using gametest::Sandbox;

// The process's time zone for a scope.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = getenv("TZ");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_had;
  std::string m_old;
};

// Seconds since the epoch of a local date ("2021-03-28 12:00:00", or "now") in the zone, by `date`.
long long dateSeconds(const std::string& zone, const std::string& date) {
  gametest::CommandResult result = gametest::run("TZ=" + zone + " date -d '" + date + "' +%s");
  EXPECT_EQ(result.status, 0) << result.output;
  return std::stoll(result.output);
}

// The Lua date table of "YYYY-MM-DD HH:MM:SS".
std::string luaDate(const std::string& date) {
  return "{ year = " + date.substr(0, 4) + ", month = " + date.substr(5, 2) + ", day = " + date.substr(8, 2) +
         ", hour = " + date.substr(11, 2) + ", minutes = " + date.substr(14, 2) + ", seconds = " + date.substr(17, 2) +
         " }";
}

const char* const ZONES[] = {"Europe/Helsinki", "UTC"};

TEST(TimeBindings, TheCurrentTimeIsTheLocalTimeDateShows) {
  Sandbox sandbox;
  Harness h(sandbox);
  for (const char* zone : ZONES) {
    TimeZone tz(zone);
    long long before = dateSeconds(zone, "now");
    h.runLua("now = getCurrentTime()");
    long long after = dateSeconds(zone, "now");
    lua::LuaTable now = h.game->getTable("now");
    char text[32];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", int(now.getNumber("year")),
             int(now.getNumber("month")), int(now.getNumber("day")), int(now.getNumber("hour")),
             int(now.getNumber("minutes")), int(now.getNumber("seconds")));
    long long seconds = dateSeconds(zone, text);
    EXPECT_GE(seconds, before) << zone << " " << text;
    EXPECT_LE(seconds, after) << zone << " " << text;
  }
}

// Differences between local dates, against `date`: across the spring and autumn changes of the clocks, and
// between a summer and a winter date, where a date must be read in its own season's time.
TEST(TimeBindings, DifferencesBetweenLocalDatesFollowTheZonesRules) {
  Sandbox sandbox;
  Harness h(sandbox);
  const char* pairs[][2] = {
      {"2021-03-28 12:00:00", "2021-03-27 12:00:00"}, {"2021-10-31 12:00:00", "2021-10-30 12:00:00"},
      {"2021-07-01 00:00:00", "2021-01-01 00:00:00"}, {"2021-01-01 00:00:00", "2021-07-01 00:00:00"},
      {"2021-03-28 02:30:00", "2021-03-28 04:30:00"},
  };
  for (const char* zone : ZONES) {
    TimeZone tz(zone);
    for (auto& pair : pairs) {
      long long expected = dateSeconds(zone, pair[0]) - dateSeconds(zone, pair[1]);
      h.runLua("difference = getTimeDifferenceInSeconds(" + luaDate(pair[0]) + ", " + luaDate(pair[1]) + ")");
      EXPECT_EQ(h.game->getNumber("difference"), float(expected)) << zone << ": " << pair[0] << " - " << pair[1];

      long long s = expected < 0 ? -expected : expected;
      h.runLua("parts = getTimeDifference(" + luaDate(pair[0]) + ", " + luaDate(pair[1]) + ")");
      lua::LuaTable parts = h.game->getTable("parts");
      EXPECT_EQ(parts.getNumber("days"), float(s / 86400)) << zone << ": " << pair[0];
      EXPECT_EQ(parts.getNumber("hours"), float(s / 3600 % 24)) << zone << ": " << pair[0];
      EXPECT_EQ(parts.getNumber("minutes"), float(s / 60 % 60)) << zone << ": " << pair[0];
      EXPECT_EQ(parts.getNumber("seconds"), float(s % 60)) << zone << ": " << pair[0];
    }
  }
}

TEST(TimeBindings, DifferenceTablesDropTheSignAndMissingTimesAreMidnight) {
  Sandbox sandbox;
  Harness h(sandbox);
  TimeZone tz("UTC");
  const char* a = "{ year = 2000, month = 1, day = 1, hour = 0, minutes = 0, seconds = 0 }";
  const char* b = "{ year = 2000, month = 1, day = 2, hour = 1, minutes = 2, seconds = 3 }";
  for (auto order : {std::make_pair(a, b), std::make_pair(b, a)}) {
    h.runLua(std::string("d = getTimeDifference(") + order.first + ", " + order.second + ")");
    EXPECT_EQ(h.evalLua("d.days .. ' ' .. d.hours .. ' ' .. d.minutes .. ' ' .. d.seconds"), "1 1 2 3");
  }
  h.runLua(
      "s = getTimeDifferenceInSeconds({ year = 2000, month = 1, day = 2 }, { year = 2000, month = 1, day = 1, "
      "hour = 12 })");
  EXPECT_EQ(h.game->getNumber("s"), 43200);
  // Dates no calendar holds give some number, never a crash.
  h.runLua(
      "s = getTimeDifferenceInSeconds({ year = 1e30, month = -1e30, day = 0/0 }, { year = 2000, month = 1, day = 1 })");
  EXPECT_TRUE(h.game->isNumber("s"));
}

TEST(TimeBindings, TheDifferenceFunctionsTakeTwoTables) {
  Sandbox sandbox;
  Harness h(sandbox);
  for (const char* call :
       {"getTimeDifference(1, {})", "getTimeDifference({})", "getTimeDifferenceInSeconds({}, 'x')"}) {
    try {
      h.runLua(call);
      ADD_FAILURE() << call << " was accepted";
    } catch (const lua::LuaException& e) {
      EXPECT_NE(testsupport::messageOf(e).find("Excepted type TABLE"), std::string::npos) << testsupport::messageOf(e);
    }
  }
}

}  // namespace
