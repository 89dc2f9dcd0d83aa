// The game table's native functions: all 143, each with its binding (typed or stack-bound) and, for the typed
// ones, its argument types as the scripts must pass them; the functions of services this platform lacks with
// their fixed answers; and the functions still to come, which refuse clearly instead of doing nothing.

#include <gtest/gtest.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaStateMethodDispatcher.h>

#include <set>

#include "GameTestSupport.h"

namespace {

using gametest::Harness;
using gametest::Sandbox;

// One function of the game table. args: one letter per argument of a typed function, 's' a string, 'n' a
// number, 'b' a boolean; STACK for a function that reads its own arguments. result: what a correct call of a
// function without a service answers ("-" for no result); null for functions with behaviour.
struct Function {
  const char* name;
  const char* args;
  const char* result;
};
const char* const STACK = "stack";

// In registration order.
const Function FUNCTIONS[] = {
    {"createDynamicHandler", "s", nullptr},
    {"createBox", "ssnnnnnnnbbn", nullptr},
    {"createCircle", "ssnnnnnnbn", nullptr},
    {"createPolygon", "ssnnnnnnnbbn", nullptr},
    {"createJoint", STACK, nullptr},
    {"destroyJoint", "s", nullptr},
    {"applyImpulse", "snnnn", nullptr},
    {"applyForce", "snnnn", nullptr},
    {"setPosition", "snn", nullptr},
    {"setRotation", "sn", nullptr},
    {"setVelocity", "snn", nullptr},
    {"setAngularVelocity", "sn", nullptr},
    {"removeObject", "s", nullptr},
    {"setupCompoObject", STACK, nullptr},
    {"drawCompoObjectLua", STACK, nullptr},
    {"loadLevel", "s", nullptr},
    {"saveLevel", "s", nullptr},
    {"setSprite", "ss", nullptr},
    {"setMaterial", "ss", nullptr},
    {"setTexture", "ss", nullptr},
    {"setTheme", "s", nullptr},
    {"setSleeping", "sb", nullptr},
    {"setObjectParameter", "snn", nullptr},
    {"startNewTrajectory", "", nullptr},
    {"setCustomTrajectorySprites", "ssss", nullptr},
    {"drawBoxNative", STACK, nullptr},
    {"getCurrentLocale", "", nullptr},
    {"getAngle", "s", nullptr},
    {"getWorldPoint", STACK, nullptr},
    {"getLocalPoint", STACK, nullptr},
    {"requestExit", "", nullptr},
    {"print", "s", nullptr},
    {"setBGColor", "nnn", nullptr},
    {"setJointParameters", STACK, nullptr},
    {"checkJointLimits", "s", nullptr},
    {"createThemeSprite", "ssnnnnnn", nullptr},
    {"removeThemeSprite", "sn", nullptr},
    {"modifyThemeSprite", "snnnnnn", nullptr},
    {"clearVertices", "", nullptr},
    {"addVertex", "nn", nullptr},
    {"setPhysicsSimulationScale", "n", nullptr},
    {"setPhysicsEnabled", "b", nullptr},
    {"isPhysicsEnabled", "", nullptr},
    {"setTopLeft", "nn", nullptr},
    {"setEditing", "b", nullptr},
    {"setWorldScale", "n", nullptr},
    {"drawRect", "nnnnnnnnb", nullptr},
    {"drawTexturedRect", "snnnnb", nullptr},
    {"clearParticles", "", nullptr},
    {"pushRenderState", "", nullptr},
    {"popRenderState", "", nullptr},
    {"setRenderState", STACK, nullptr},
    {"setAlpha", "n", nullptr},
    {"setSaturation", "n", nullptr},
    {"drawLevelParticlesNative", "n", nullptr},
    {"drawMenuParticlesInAdvance", "", nullptr},
    {"toggleZoom", "nn", nullptr},
    {"isZoomedIn", "nn", nullptr},
    {"setZoom", "nnn", nullptr},
    {"saveLuaFile", "ssb", nullptr},
    {"loadLuaFile", "ss", nullptr},
    {"loadLuaFileToObject", STACK, nullptr},
    {"drawGameNative", "", nullptr},
    {"drawBackgroundNative", "", nullptr},
    {"drawLayer", "n", nullptr},
    {"drawParticlesNative", "", nullptr},
    {"drawLine2D", "nnnnnnnnn", nullptr},
    {"drawRectLines", "nnnnnnnnn", nullptr},
    {"getCurrentTime", "", nullptr},
    {"getTimeDifference", STACK, nullptr},
    {"getTimeDifferenceInSeconds", STACK, nullptr},
    {"drawForegroundNative", "", nullptr},
    {"clipText", "ssn", nullptr},
    {"addToTrajectory", "nnn", nullptr},
    {"addPuffToTrajectory", "nnn", nullptr},
    {"setLevelLimits", "nnnn", nullptr},
    {"drawUITextNative", STACK, nullptr},
    {"setGameOn", "b", nullptr},
    {"checkForLuaFile", "s", nullptr},
    {"captureScreen", "s", nullptr},
    {"addNotificationAfter", "sns", nullptr},
    {"removeNotification", "s", nullptr},
    {"removeAllNotifications", "", nullptr},
    {"setNotificationCallback", "s", nullptr},
    {"openProgram", "s", nullptr},
    {"canOpenProgram", "s", nullptr},
    {"getOSName", "", nullptr},
    {"getOSVersion", "", nullptr},
    {"getModel", "", nullptr},
    {"getManufacturer", "", nullptr},
    {"printGlobals", "", nullptr},
    {"playVideo", "s", nullptr},
    {"setMaxTranslation", "n", nullptr},
    {"captureMouse", "b", nullptr},
    {"isMouseCaptured", "", nullptr},
    {"setFullScreenMode", "b", nullptr},
    {"setResolution", "nn", nullptr},
    {"isInFullScreenMode", "", nullptr},
    {"setMousePosition", "nn", nullptr},
    {"createDirectory", "s", "-"},
    {"checkDirectory", "s", "false"},
    {"requestCurrentTimeOnServer", "", "-"},
    {"importJSONToLuaTable", "ss", "-"},
    {"exportLuaTableAsJSON", "s", "\"\""},
    {"getJSONHash", "s", "\"\""},
    {"GetJSONDiff", "ss", "\"\""},
    {"decodeBase64", "s", "\"\""},
    {"goToTaskSwitcherLua", "", "-"},
    {"activateZyrelUI", "", "-"},
    {"activateZyrelUIAtProfile", "", "-"},
    {"deactivateZyrelUI", "", "-"},
    {"postHighscore", "snb", "-"},
    {"unlockAchievement", "ss", "-"},
    {"showZyrelSplash", "", "-"},
    {"isZyrelSplashShowing", "", "false"},
    {"isZyrelUIShowing", "", "false"},
    {"userEnabledZyrel", "", "false"},
    {"avoidZyrelBackgroundActivity", "b", "-"},
    {"initGameCenter", "", "-"},
    {"getLeaderboardScoresForPlayers", "", "-"},
    {"getLeaderboardScoresForRange", "snn", "-"},
    {"showLeaderboards", "", "-"},
    {"showAchievements", "", "-"},
    {"showAdvertisement", "", "-"},
    {"hideAdvertisement", "", "-"},
    {"showVideoAdvertisement", "", "-"},
    {"requestVideoAd", "", "-"},
    {"requestAndShowVideo", "", "-"},
    {"requestAd", "", "-"},
    {"stopAds", "", "-"},
    {"showExpandableAd", "", "-"},
    {"requestExpandableAd", "", "-"},
    {"logFlurryEvent", "s", "-"},
    {"logFlurryEventWithParam", "sss", "-"},
    {"logFlurryEventWithParams", "ss", "-"},
    {"hasLocationCapability", "", "false"},
    {"requestLatestVersionNumber", "", "-"},
    {"checkForUpdates", "", "-"},
    {"callVersionUpdater", "", "-"},
    {"getClipboardText", "", "\"\""},
    {"enableMotion", "b", "-"},
    {"isMotionEnabled", "", "false"},
    {"checkMainMenuAd", "s", "-"},
};

// Calls game[name] with arguments made from the letters and describes the outcome: "error: <message>", or
// the results separated by commas ("-" for none).
std::string call(Harness& h, const std::string& name, const std::string& letters) {
  lua::LuaState* s = h.state;
  lua::LuaStackRestore restore(s);
  int base = s->top();
  h.game->pushMember(name.c_str());
  for (char letter : letters) {
    if (letter == 's') s->pushString("x");
    if (letter == 'n') s->pushNumber(1);
    if (letter == 'b') s->pushBoolean(true);
  }
  try {
    s->call(int(letters.size()), LUA_MULTRET);
  } catch (const lang::Exception& e) {
    return "error: " + testsupport::messageOf(e);
  }
  std::string results;
  for (int i = base + 1; i <= s->top(); ++i) {
    if (!results.empty()) results += ",";
    if (s->isBoolean(i))
      results += s->toBoolean(i) ? "true" : "false";
    else if (s->type(i) == lua::LuaState::TYPE_STRING)
      results += "\"" + std::string(s->toString(i)) + "\"";
    else
      results += lua::LuaState::toString(s->type(i));
  }
  return results.empty() ? "-" : results;
}

// Calls game[name] from script code with arguments made from the letters; the error message, or "" when the
// call returned.
std::string callFromScript(Harness& h, const std::string& name, const std::string& letters) {
  std::string text = name + "(";
  for (size_t i = 0; i < letters.size(); ++i) {
    if (i > 0) text += ", ";
    text += letters[i] == 's' ? "'x'" : letters[i] == 'n' ? "1" : "true";
  }
  text += ")";
  try {
    h.runLua(text);
  } catch (const lang::Exception& e) {
    return testsupport::messageOf(e);
  }
  return "";
}

const char* typeName(char letter) { return letter == 's' ? "STRING" : letter == 'n' ? "NUMBER" : "BOOLEAN"; }

// A value of another type than the letter's: a boolean for a string or number, a string for a boolean.
char otherThan(char letter) { return letter == 'b' ? 's' : 'b'; }

TEST(GameFunctions, TheGameTableHoldsExactlyTheFunctionsWithTheirBindings) {
  Sandbox sandbox;
  Harness h(sandbox);
  lua::LuaState* s = h.state;
  lua::LuaStackRestore restore(s);

  std::set<std::string> expected;
  for (const Function& f : FUNCTIONS) {
    ASSERT_TRUE(expected.insert(f.name).second) << f.name << " twice in the table";
    h.game->pushMember(f.name);
    ASSERT_TRUE(s->isCFunction(-1)) << f.name;
    bool stack = s->toCFunction(-1) == &lua::LuaStateMethodDispatcher<GameLua>::dispatch;
    EXPECT_EQ(stack, f.args == STACK) << f.name << (stack ? " is stack-bound" : " is typed");
    s->pop(1);
  }
  EXPECT_EQ(expected.size(), 143u);

  // Nothing else in the table is a function.
  lua::LuaState::pushTable(s->interpreter(), h.game);
  int table = s->top();
  s->pushNil();
  int functions = 0;
  while (s->next(table)) {
    if (s->isFunction(-1)) {
      ++functions;
      EXPECT_TRUE(s->type(-2) == lua::LuaState::TYPE_STRING && expected.count(s->toString(-2)))
          << "unexpected function in the game table";
    }
    s->pop(1);
  }
  EXPECT_EQ(functions, 143);
}

// Typed functions test their arguments by position before anything runs: the last argument of the wrong type,
// or missing, raises the binding's error naming the position and the type.
TEST(GameFunctions, TypedFunctionsRefuseArgumentsOfTheWrongTypeOrCount) {
  Sandbox sandbox;
  Harness h(sandbox);
  for (const Function& f : FUNCTIONS) {
    std::string args = f.args;
    if (f.args == STACK || args.empty()) continue;
    std::string position = " at stack position " + std::to_string(args.size());
    std::string wrong = args;
    wrong.back() = otherThan(args.back());
    std::string outcome = callFromScript(h, f.name, wrong);
    EXPECT_NE(outcome.find("Excepted type " + std::string(typeName(args.back())) + position + " but found " +
                           typeName(wrong.back())),
              std::string::npos)
        << f.name << ": " << outcome;
    EXPECT_NE(outcome.find("Call stack"), std::string::npos) << f.name << ": " << outcome;

    outcome = callFromScript(h, f.name, args.substr(0, args.size() - 1));
    EXPECT_NE(outcome.find("Excepted type " + std::string(typeName(args.back())) + position), std::string::npos)
        << f.name << ": " << outcome;
  }
}

TEST(GameFunctions, ServicesThisPlatformLacksAnswerTheirFixedValues) {
  Sandbox sandbox;
  Harness h(sandbox);
  for (const Function& f : FUNCTIONS) {
    if (!f.result) continue;
    EXPECT_EQ(call(h, f.name, f.args), f.result) << f.name;
  }
  // The answers hold whatever the arguments, as long as their types are right.
  h.runLua("a = checkDirectory('/') b = exportLuaTableAsJSON('settings') c = decodeBase64('aGVsbG8=')");
  EXPECT_TRUE(h.game->isBoolean("a"));
  EXPECT_FALSE(h.game->getBoolean("a"));
  EXPECT_EQ(h.game->getString("b"), "");
  EXPECT_EQ(h.game->getString("c"), "");
}

}  // namespace
