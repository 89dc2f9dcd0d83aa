// The native functions of the game table, in registration order. Scripts call each as a plain function of
// the game table, without a self argument. A member int(lua::LuaState*) reads its own arguments and pushes its
// results ("stack"); every other member is typed: its arguments are read by position with strict type tests
// (a string for lang::String, a number for float and int, a boolean for bool) and its result, if any, is pushed
// as one value.

#include <GameLua.h>

void GameLua::registerFunctions() {
  using G = GameLua;
  static lua::LuaMethod<GameLua> const functions[] = {
      // Start-up, physics objects, joints, levels, themes, trajectories, boxes, locale.
      {"createDynamicHandler", &G::createDynamicHandler},              // (String)
      {"createBox", &G::createBoxLua},                                 // (String, String, float x7, bool, bool, float)
      {"createCircle", &G::createCircleLua},                           // (String, String, float x6, bool, float)
      {"createPolygon", &G::createPolygonLua},                         // (String, String, float x7, bool, bool, float)
      {"createJoint", &G::createJointLua},                             // stack
      {"destroyJoint", &G::destroyJointLua},                           // (String)
      {"applyImpulse", &G::applyImpulse},                              // (String, float x4)
      {"applyForce", &G::applyForce},                                  // (String, float x4)
      {"setPosition", &G::setPosition},                                // (String, float, float)
      {"setRotation", &G::setRotation},                                // (String, float)
      {"setVelocity", &G::setVelocity},                                // (String, float, float)
      {"setAngularVelocity", &G::setAngularVelocity},                  // (String, float)
      {"removeObject", &G::removeObject},                              // (String)
      {"setupCompoObject", &G::setupCompoObject},                      // stack
      {"drawCompoObjectLua", &G::drawCompoObjectLua},                  // stack
      {"loadLevel", &G::loadLevel},                                    // (String)
      {"saveLevel", &G::saveLevel},                                    // (String)
      {"setSprite", &G::setSprite},                                    // (String, String)
      {"setMaterial", &G::setMaterial},                                // (String, String)
      {"setTexture", &G::setTexture},                                  // (String, String)
      {"setTheme", &G::setTheme},                                      // (String)
      {"setSleeping", &G::setSleeping},                                // (String, bool)
      {"setObjectParameter", &G::setObjectParameter},                  // (String, float, float)
      {"startNewTrajectory", &G::startNewTrajectory},                  // ()
      {"setCustomTrajectorySprites", &G::setCustomTrajectorySprites},  // (String x4)
      {"drawBoxNative", &G::drawBox},                                  // stack
      {"getCurrentLocale", &G::getCurrentLocale},                      // ()
      {"getAngle", &G::getAngle},                                      // (String) -> float
      {"getWorldPoint", &G::getWorldPoint},                            // stack
      {"getLocalPoint", &G::getLocalPoint},                            // stack

      // Files, drawing, render state, physics settings, time and platform.
      {"requestExit", &G::requestExit},                                // ()
      {"print", &G::print},                                            // (String)
      {"setBGColor", &G::setBGColor},                                  // (float x3)
      {"setJointParameters", &G::setJointParameters},                  // stack
      {"checkJointLimits", &G::checkJointLimits},                      // (String)
      {"createThemeSprite", &G::createThemeSprite},                    // (String, String, float x6)
      {"removeThemeSprite", &G::removeThemeSprite},                    // (String, float)
      {"modifyThemeSprite", &G::modifyThemeSprite},                    // (String, float x6)
      {"clearVertices", &G::clearVertices},                            // ()
      {"addVertex", &G::addVertex},                                    // (float, float)
      {"setPhysicsSimulationScale", &G::setPhysicsSimulationScale},    // (float)
      {"setPhysicsEnabled", &G::setPhysicsEnabled},                    // (bool)
      {"isPhysicsEnabled", &G::isPhysicsEnabled},                      // () -> bool
      {"setTopLeft", &G::setTopLeft},                                  // (float, float)
      {"setEditing", &G::setEditing},                                  // (bool)
      {"setWorldScale", &G::setWorldScale},                            // (float)
      {"drawRect", &G::drawRect},                                      // (float x8, bool)
      {"drawTexturedRect", &G::drawTexturedRect},                      // (String, float x4, bool)
      {"clearParticles", &G::clearParticles},                          // ()
      {"pushRenderState", &G::pushRenderState},                        // ()
      {"popRenderState", &G::popRenderState},                          // ()
      {"setRenderState", &G::setRenderState},                          // stack
      {"setAlpha", &G::setAlpha},                                      // (float)
      {"setSaturation", &G::setSaturation},                            // (float)
      {"drawLevelParticlesNative", &G::drawLevelParticles},            // (float)
      {"drawMenuParticlesInAdvance", &G::drawMenuParticlesInAdvance},  // ()
      {"toggleZoom", &G::toggleZoom},                                  // (float, float)
      {"isZoomedIn", &G::isZoomedIn},                                  // (float, float) -> bool
      {"setZoom", &G::setZoom},                                        // (float x3)
      {"saveLuaFile", &G::saveLuaFile},                                // (String, String, bool)
      {"loadLuaFile", &G::loadLuaFile},                                // (String, String)
      {"loadLuaFileToObject", &G::loadLuaFileToObject},                // stack
      {"drawGameNative", &G::drawGame},                                // ()
      {"drawBackgroundNative", &G::drawBackground},                    // ()
      {"drawLayer", &G::drawLayer},                                    // (float)
      {"drawParticlesNative", &G::drawParticles},                      // ()
      {"drawLine2D", &G::drawLine2D},                                  // (float x9)
      {"drawRectLines", &G::drawRectLines},                            // (float x9)
      {"getCurrentTime", &G::getCurrentTime},                          // () -> table
      {"getTimeDifference", &G::getTimeDifference},                    // stack
      {"getTimeDifferenceInSeconds", &G::getTimeDifferenceInSeconds},  // stack
      {"drawForegroundNative", &G::drawForegroundNative},              // ()
      {"clipText", &G::clipText},                                      // (String, String, float)
      {"addToTrajectory", &G::addToTrajectory},                        // (float x3)
      {"addPuffToTrajectory", &G::addPuffToTrajectory},                // (float x3)
      {"setLevelLimits", &G::setLevelLimits},                          // (float x4)
      {"drawUITextNative", &G::drawUIText},                            // stack
      {"setGameOn", &G::setGameOn},                                    // (bool)
      {"checkForLuaFile", &G::checkForLuaFile},                        // (String) -> bool
      {"captureScreen", &G::captureScreen},                            // (String)
      {"addNotificationAfter", &G::addNotificationAfter},              // (String, float, String) -> bool
      {"removeNotification", &G::removeNotification},                  // (String) -> bool
      {"removeAllNotifications", &G::removeAllNotifications},          // ()
      {"setNotificationCallback", &G::setNotificationCallback},        // (String)
      {"openProgram", &G::openProgram},                                // (String) -> bool
      {"canOpenProgram", &G::canOpenProgram},                          // (String) -> bool
      {"getOSName", &G::getOSName},                                    // () -> String
      {"getOSVersion", &G::getOSVersion},                              // () -> String
      {"getModel", &G::getModel},                                      // () -> String
      {"getManufacturer", &G::getManufacturer},                        // () -> String
      {"printGlobals", &G::printGlobals},                              // ()
      {"playVideo", &G::playVideo},                                    // (String)
      {"setMaxTranslation", &G::setMaxTranslation},                    // (float)
      {"captureMouse", &G::captureMouse},                              // (bool)
      {"isMouseCaptured", &G::isMouseCaptured},                        // () -> bool
      {"setFullScreenMode", &G::setFullScreenMode},                    // (bool)
      {"setResolution", &G::setResolution},                            // (float, float)
      {"isInFullScreenMode", &G::isInFullScreenMode},                  // () -> bool
      {"setMousePosition", &G::setMousePosition},                      // (int, int) -> bool

      // Services this platform lacks: they do nothing and answer false or "".
      {"createDirectory", &G::createDirectory},                                // (String)
      {"checkDirectory", &G::checkDirectory},                                  // (String) -> false
      {"requestCurrentTimeOnServer", &G::requestCurrentTimeOnServer},          // ()
      {"importJSONToLuaTable", &G::importJSONToLuaTable},                      // (String, String)
      {"exportLuaTableAsJSON", &G::exportLuaTableAsJSON},                      // (String) -> ""
      {"getJSONHash", &G::getJSONHash},                                        // (String) -> ""
      {"GetJSONDiff", &G::GetJSONDiff},                                        // (String, String) -> ""
      {"decodeBase64", &G::decodeBase64},                                      // (String) -> ""
      {"goToTaskSwitcherLua", &G::goToTaskSwitcherLua},                        // ()
      {"activateZyrelUI", &G::activateZyrelUI},                                // ()
      {"activateZyrelUIAtProfile", &G::activateZyrelUIAtProfile},              // ()
      {"deactivateZyrelUI", &G::deactivateZyrelUI},                            // ()
      {"postHighscore", &G::postHighscore},                                    // (String, float, bool)
      {"unlockAchievement", &G::unlockAchievement},                            // (String, String)
      {"showZyrelSplash", &G::showZyrelSplash},                                // ()
      {"isZyrelSplashShowing", &G::isZyrelSplashShowing},                      // () -> false
      {"isZyrelUIShowing", &G::isZyrelUIShowing},                              // () -> false
      {"userEnabledZyrel", &G::userEnabledZyrel},                              // () -> false
      {"avoidZyrelBackgroundActivity", &G::avoidZyrelBackgroundActivity},      // (bool)
      {"initGameCenter", &G::initGameCenter},                                  // ()
      {"getLeaderboardScoresForPlayers", &G::getLeaderboardScoresForPlayers},  // ()
      {"getLeaderboardScoresForRange", &G::getLeaderboardScoresForRange},      // (String, float, float)
      {"showLeaderboards", &G::showLeaderboards},                              // ()
      {"showAchievements", &G::showAchievements},                              // ()
      {"showAdvertisement", &G::showAdvertisement},                            // ()
      {"hideAdvertisement", &G::hideAdvertisement},                            // ()
      {"showVideoAdvertisement", &G::showVideoAdvertisement},                  // ()
      {"requestVideoAd", &G::requestVideoAd},                                  // ()
      {"requestAndShowVideo", &G::requestAndShowVideo},                        // ()
      {"requestAd", &G::requestAd},                                            // ()
      {"stopAds", &G::stopAds},                                                // ()
      {"showExpandableAd", &G::showExpandableAd},                              // ()
      {"requestExpandableAd", &G::requestExpandableAd},                        // ()
      {"logFlurryEvent", &G::logFlurryEvent},                                  // (String)
      {"logFlurryEventWithParam", &G::logFlurryEventWithParam},                // (String x3)
      {"logFlurryEventWithParams", &G::logFlurryEventWithParams},              // (String, String)
      {"hasLocationCapability", &G::hasLocationCapability},                    // () -> false
      {"requestLatestVersionNumber", &G::requestLatestVersionNumber},          // ()
      {"checkForUpdates", &G::checkForUpdates},                                // ()
      {"callVersionUpdater", &G::callVersionUpdater},                          // ()
      {"getClipboardText", &G::getClipboardText},                              // () -> ""
      {"enableMotion", &G::enableMotion},                                      // (bool)
      {"isMotionEnabled", &G::isMotionEnabled},                                // () -> false
      {"checkMainMenuAd", &G::checkMainMenuAd},                                // (String): logs
  };
  static_assert(sizeof(functions) / sizeof(functions[0]) == 143, "the game table offers 143 functions");
  registerMethods(this, functions);
}
