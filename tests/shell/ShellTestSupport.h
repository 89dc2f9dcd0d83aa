#pragma once

// What the in-process shell tests share: SDL video on the dummy driver, the stand-in runtime in its default
// state, and a smart-TV OS interface with a recording App.

#include <QvaneEventManager.h>
#include <QvaneGestureRecognition.h>
#include <QvaneStandIn.h>
#include <SDL.h>
#include <framework/SmartTVOSInterface.h>
#include <gtest/gtest.h>

#include <memory>

#include "LogCapture.h"
#include "RecordingApp.h"

namespace shelltest {

/// SDL video up, the runtime stand-in and the process-wide input state reset, an OS interface over the
/// stand-in's runtime objects (released by nobody: the runtime owns them) with a RecordingApp set.
class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    qvane::StandIn::reset();
    framework::SmartTVOSInterface::resetInputState();
    LogCapture::clear();
    auto keep = [](auto*) {};
    os.reset(new framework::SmartTVOSInterface(
        3, m_argv, 1920, 1080,
        framework::SmartTVOSInterface::EventManagerOwner(QvaneEventManager::IQVEventManager::QV_GetInstance(), keep),
        framework::SmartTVOSInterface::RecogniserOwner(QvaneGestureRecognition::IQVGestureRecognition::GetInstance(),
                                                       keep)));
    app = std::make_shared<RecordingApp>(os.get());
    os->setApp(app);
    qvane::StandIn::reset();
  }
  void TearDown() override {
    app.reset();
    os.reset();
    SDL_Quit();
  }

  /// Pushes an SDL key event with a key symbol of any value (the TV's remote keys lie above SDL's range).
  static void pushKey(int symbol, bool down) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = static_cast<SDLKey>(symbol);
    ASSERT_EQ(SDL_PushEvent(&event), 0);
  }

  std::unique_ptr<framework::SmartTVOSInterface> os;
  std::shared_ptr<RecordingApp> app;

 private:
  char m_empty[1] = "";
  char m_data[6] = "/data";
  char m_save[6] = "/save";
  char* m_argv[4] = {m_empty, m_data, m_save, nullptr};
};

}  // namespace shelltest
