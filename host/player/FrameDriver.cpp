/*
 * Carries out a Plan from the GLES frame hook: each call paces the frame, writes the screenshots
 * due, pushes the next frame's script events into SDL's queue and pushes the power key at the
 * frame limit or after pressPower(). deliver walks m_plan.events in order and stops at the first
 * event of a later frame, so the events must be sorted by frame, as InputScript::parse leaves
 * them. Failures are kept in m_problems instead of ending the run.
 */
#include <QvaneStandIn.h>
#include <SDL.h>
#include <player/DesktopKeys.h>
#include <player/FrameDriver.h>
#include <player/Screenshot.h>

#include <cstring>
#include <thread>

namespace player {

FrameDriver::FrameDriver(Plan plan)
    : m_plan(std::move(plan)),
      m_next(0),
      m_framesShown(0),
      m_shotsWritten(m_plan.screenshots.size(), false),
      m_powerPressed(0) {}

void FrameDriver::hook(int frame, void* user) { static_cast<FrameDriver*>(user)->onFrame(frame); }

void FrameDriver::onFrame(int frame) {
  // Frame 0 arrives once SDL video is up, which install() needs.
  if (frame == 0 && m_plan.desktopKeys) DesktopKeys::install();
  if (frame > 0) m_framesShown = frame;
  pace(frame);
  for (size_t i = 0; i < m_plan.screenshots.size(); ++i) {
    const ShotRequest& shot = m_plan.screenshots[i];
    // A screenshot planned for frame 0 or below is never taken.
    if (frame <= 0 || frame != shot.frame) continue;
    std::string problem = Screenshot::write(shot.file);
    if (problem.empty())
      m_shotsWritten[i] = true;
    else
      m_problems.push_back("screenshot of frame " + std::to_string(frame) + ": " + problem);
  }
  // The next frame's events go now, so that the main loop sees them while making that frame.
  deliver(frame + 1);
  // With frameLimit 100, power is pushed when frame 99 is presented, as an event of frame 100.
  if (m_plan.frameLimit > 0 && frame + 1 == m_plan.frameLimit) pushPower(frame + 1);
  if (m_powerPressed == 1) {
    // Moving to 2 before pushing keeps the following hooks from pushing it again.
    m_powerPressed = 2;
    pushPower(frame + 1);
  }
}

void FrameDriver::pushPower(int frame) {
  InputEvent power;
  power.frame = frame;
  power.kind = InputEvent::KEY_DOWN;
  power.a = InputScript::KEY_POWER;
  push(frame, power);
}

void FrameDriver::pace(int frame) {
  if (m_plan.framesPerSecond <= 0) return;
  // At 60 frames per second the period is 16666 microseconds; integer division drops the fraction.
  const auto period = std::chrono::microseconds(1000000 / m_plan.framesPerSecond);
  const auto now = std::chrono::steady_clock::now();
  // A frame that came late starts the schedule afresh: the frames after it are not hurried to catch up.
  if (frame == 0 || now >= m_due) {
    m_due = now + period;
    return;
  }
  std::this_thread::sleep_until(m_due);
  // Counting from the previous due time, not from waking, keeps a late wake-up from shifting the
  // schedule.
  m_due += period;
}

void FrameDriver::deliver(int frame) {
  const std::vector<InputEvent>& events = m_plan.events;
  // Events of frames that were skipped (a frame hook of 0 arrives only once) are not lost.
  while (m_next < events.size() && events[m_next].frame <= frame) push(frame, events[m_next++]);
}

void FrameDriver::push(int frame, const InputEvent& event) {
  if (event.kind == InputEvent::STATUS) {
    qvane::StandIn::setGestureStatus(event.a == InputScript::STATUS_FAIL ? qvane::StandIn::FAILED_QUERY : event.a);
    return;
  }
  SDL_Event sdl;
  memset(&sdl, 0, sizeof sdl);
  switch (event.kind) {
    case InputEvent::KEY_DOWN:
    case InputEvent::KEY_UP:
      sdl.type = event.kind == InputEvent::KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
      sdl.key.state = event.kind == InputEvent::KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
      sdl.key.keysym.sym = static_cast<SDLKey>(event.a);
      break;
    case InputEvent::MOVE:
      sdl.type = SDL_MOUSEMOTION;
      sdl.motion.xrel = Sint16(event.a);
      sdl.motion.yrel = Sint16(event.b);
      break;
    case InputEvent::BUTTON_DOWN:
    case InputEvent::BUTTON_UP:
      sdl.type = event.kind == InputEvent::BUTTON_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      sdl.button.button = SDL_BUTTON_LEFT;
      sdl.button.state = event.kind == InputEvent::BUTTON_DOWN ? SDL_PRESSED : SDL_RELEASED;
      break;
    case InputEvent::STATUS:
      break;
  }
  // A refused event is lost; only the problem is noted.
  if (SDL_PushEvent(&sdl) != 0)
    m_problems.push_back("SDL's event queue refused an event of frame " + std::to_string(frame));
}

}  // namespace player
