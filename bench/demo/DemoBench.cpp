// The demo game's frames and start-up, headless on Mesa's software renderer.
//
// BM_DemoScene/N: the demo's own benchmark scene (its scripts' benchmarkScene: the first level's scenery with
// N wooden boxes in columns, drawn as in play with the HUD), run by the game application as the main loop runs
// it, after the boxes have settled. Steady frames are timed finished (the renderer's work included), each
// figure as its median with the 10th and 90th percentiles of the frames: the whole frame; its submission (until
// the game application returns); the main thread's CPU time over the submission (the engine's, its scripts'
// and its physics' work and the GL driver's calling side, which time given to other processes does not
// disturb); the CPU time of the whole frame summed over every thread of the process (the renderer's too); and
// Box2D's own step. Besides, the frame of a script update that does nothing (clearing and presenting the
// screen: the in-run reference) and the allocator calls of a whole steady frame, those of the GL driver apart.
//
// Frames of four kinds alternate in rounds of 30 each, so that a busy moment of the machine touches all of
// them alike: the whole frame; with physics off; with physics and the scripts' drawing off; and the empty
// update. The summary at the end splits the frame by the differences of the kinds within each round: physics
// and scripts of the main thread's CPU time, drawing of the finished frames, each as the median over the
// rounds of every run of a scene with the 10th and 90th percentiles. It gives the cost of one more box,
// (frame(N) - frame(0)) / N, from the median rounds of the two scenes, with the spread that the percentiles
// of both scenes' rounds allow. A figure whose spread reaches zero is not one that the run measured: the
// summary names it, with that spread, and gives no value. Every benchmark runs three times, all in random
// order, unless the command line asks otherwise.
//
// BM_DemoSceneEngine/N: the same scene's whole frames with the GL driver's work left out (Mesa's no-op
// driver, GALLIUM_NOOP, in a process of its own): the main thread's work of the engine, its scripts and its
// physics, the GL calls costing only their API layer. The summary gives this per box too, from the median of
// the runs of each scene with the spread that their lowest and highest allow.
//
// BM_StartUp: the time from calling Game_Main on the demo's data tree to its first presented frame, each run in
// a process of its own (this program started again with --start-up), beside BM_PlatformStartUp, the same for
// SDL video, the OpenGL ES 2.0 context and one presented empty frame without the game. Both are wall times of
// processes run one after another, each taking the share of a processor it gets at its moment: their ratio is
// the start-up's only on an idle machine.
//
// BM_MainLoopAllocations: the allocator calls per steady frame of the whole player (Game_Main's main loop on
// the demo's title screen, in a process of its own), outside the GL driver.
#include <Box2DCompat.h>
#include <GLES2/gl2.h>
#include <GameApp.h>
#include <GameLua.h>
#include <QvaneStandIn.h>
#include <SDL.h>
#include <SDL_gles.h>
#include <SDL_gles_host.h>
#include <benchmark/benchmark.h>
#include <framework/App.h>
#include <framework/GameHooks.h>
#include <framework/GameMain.h>
#include <framework/OSInterface.h>
#include <gr/Context.h>
#include <gr/gles2/GLES2_Context.h>
#include <io/AppDataRoot.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>
#include <lua/LuaState.h>
#include <player/FrameDriver.h>

// After the engine's headers: <fcntl.h> defines LOCK_ names that the graphics headers use.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/game/BenchOS.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float STEP = 1.f / 30.f;
constexpr int SETTLE_FRAMES = 300;  // ten seconds: the columns stand still and their bodies sleep
constexpr int ROUNDS = 10;
constexpr int FRAMES_PER_ROUND = 30;

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void headless() {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
}

std::string temporaryDirectory(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "cannot make a temporary directory\n");
    std::exit(1);
  }
  return buffer.data();
}

using benchsupport::BenchOS;

// The game application on the demo's data tree, started through the game's hooks as the shell starts it, over
// a headless context, with a save directory of its own.
class DemoApp {
 public:
  DemoApp() : m_save(temporaryDirectory("demo-bench")), m_os(DEMO_DATA_ROOT) {
    headless();
    if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != 0) {
      std::fprintf(stderr, "no OpenGL ES context\n");
      std::exit(1);
    }
    m_context = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
    io::AppDataRoot::set(m_save.c_str());
    framework::App::Configuration settings;
    settings.width = 1920;
    settings.height = 1080;
    framework::configure(settings, m_os);
    m_app.reset(static_cast<GameApp*>(framework::init(&m_os, m_context.ptr())));
  }
  ~DemoApp() {
    m_app.reset();
    m_context = nullptr;
    io::AppDataRoot::reset();
    std::filesystem::remove_all(m_save);
  }

  void frame() { m_app->update(STEP, m_context.ptr(), 3); }
  // Runs script text in the game's environment; a script error ends the program with its message.
  void lua(const std::string& text) {
    GameLua& game = *m_app->getGameLua();
    try {
      game.state()->compile(text.data(), int(text.size()), "bench", &game);
    } catch (const lang::Throwable& error) {
      char message[1024];
      error.getMessage().format(message, int(sizeof message));
      std::fprintf(stderr, "%s: %s\n", text.c_str(), message);
      std::exit(1);
    }
  }
  GameLua& game() { return *m_app->getGameLua(); }

 private:
  std::string m_save;
  BenchOS m_os;
  lang::Ptr<gr::Context> m_context;
  std::unique_ptr<GameApp> m_app;
};

// A frame is timed finished: GameApp::update presents it, and glFinish waits until the renderer has drawn
// it, as a display's swap would. The time until update returns (the frame's submission, the main thread's
// share) is kept beside it. Every figure is kept per frame, and its median per round of frames of one kind.
struct FrameSamples {
  std::vector<double> finished, submitted, submittedCpu, box2d, cpu;
  std::vector<double> finishedRounds, submittedRounds, submittedCpuRounds, cpuRounds;

  // Room for every frame of the run, so that the measurement allocates nothing while frames are counted.
  FrameSamples() {
    for (std::vector<double>* v : {&finished, &submitted, &submittedCpu, &box2d, &cpu})
      v->reserve(ROUNDS * FRAMES_PER_ROUND);
    for (std::vector<double>* v : {&finishedRounds, &submittedRounds, &submittedCpuRounds, &cpuRounds})
      v->reserve(ROUNDS);
  }
};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
  return values[at];
}

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

// A figure with its spread: the median and the 10th and 90th percentiles of its samples.
struct Spread {
  double median = 0, low = 0, high = 0;

  static Spread of(const std::vector<double>& values) {
    return {percentile(values, 0.5), percentile(values, 0.1), percentile(values, 0.9)};
  }
};

// One run of a scene: its figures per frame for the counters, and the round medians of each kind for the
// summary. Round r of every kind was run one after the other, so they pair up by index.
struct SceneRun {
  Spread finished, submitted, submittedCpu, cpu, box2d;
  double idle = 0, allocations = 0, driverAllocations = 0;
  FrameSamples whole, noPhysics, noDrawing, idleFrames;
};

// Every run of each scene (several with repetitions).
std::map<int, std::vector<SceneRun>> g_results;

double cpuMicroseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The median of the frames from first on (one round), without allocating.
double roundMedian(const std::vector<double>& frames, size_t first) {
  std::array<double, FRAMES_PER_ROUND> round{};
  const size_t n = std::min(frames.size() - first, round.size());
  std::copy_n(frames.begin() + std::ptrdiff_t(first), n, round.begin());
  std::nth_element(round.begin(), round.begin() + std::ptrdiff_t(n / 2), round.begin() + std::ptrdiff_t(n));
  return round[n / 2];
}

// One round of frames of a kind. The CPU clocks are read outside the wall clock's window.
void timeFrames(DemoApp& demo, FrameSamples* samples) {
  const size_t first = samples->finished.size();
  for (int i = 0; i < FRAMES_PER_ROUND; ++i) {
    const double cpuStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double threadStart = cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    demo.frame();
    const double submitted = microsecondsSince(start);
    samples->submittedCpu.push_back(cpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
    glFinish();
    samples->finished.push_back(microsecondsSince(start));
    samples->cpu.push_back(cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
    samples->submitted.push_back(submitted);
    samples->box2d.push_back(1000.0 * double(demo.game().world->GetProfile().step));
  }
  samples->finishedRounds.push_back(roundMedian(samples->finished, first));
  samples->submittedRounds.push_back(roundMedian(samples->submitted, first));
  samples->submittedCpuRounds.push_back(roundMedian(samples->submittedCpu, first));
  samples->cpuRounds.push_back(roundMedian(samples->cpu, first));
}

void BM_DemoScene(benchmark::State& state) {
  const int boxes = int(state.range(0));
  DemoApp demo;
  demo.frame();  // the title screen: the scripts' first frame
  demo.lua("benchmarkScene(" + std::to_string(boxes) + ")");
  for (int i = 0; i < SETTLE_FRAMES; ++i) demo.frame();
  glFinish();
  SceneRun run;
  long allocations = 0, driverAllocations = 0;
  for (auto _ : state) {
    for (int round = 0; round < ROUNDS; ++round) {
      demo.lua("setPhysicsEnabled(true) benchmarkDrawing = true");
      const long before = benchsupport::allocations(), driverBefore = benchsupport::driverAllocations();
      timeFrames(demo, &run.whole);
      allocations += benchsupport::allocations() - before;
      driverAllocations += benchsupport::driverAllocations() - driverBefore;
      demo.lua("setPhysicsEnabled(false)");
      timeFrames(demo, &run.noPhysics);
      demo.lua("benchmarkDrawing = false");
      timeFrames(demo, &run.noDrawing);
      demo.lua("playUpdate = update update = function() end");
      timeFrames(demo, &run.idleFrames);
      demo.lua("update = playUpdate");
    }
  }
  demo.lua("setPhysicsEnabled(true) benchmarkDrawing = true");
  int awake = 0;
  for (b2Body* body = demo.game().world->GetBodyList(); body; body = body->GetNext()) awake += body->IsAwake();
  run.finished = Spread::of(run.whole.finished);
  run.submitted = Spread::of(run.whole.submitted);
  run.submittedCpu = Spread::of(run.whole.submittedCpu);
  run.cpu = Spread::of(run.whole.cpu);
  run.box2d = Spread::of(run.whole.box2d);
  run.idle = median(run.idleFrames.finished);
  const double frames = double(run.whole.finished.size());
  run.allocations = double(allocations) / frames;
  run.driverAllocations = double(driverAllocations) / frames;
  state.counters["frame_us"] = run.finished.median;
  state.counters["frame_p10_us"] = run.finished.low;
  state.counters["frame_p90_us"] = run.finished.high;
  state.counters["submit_us"] = run.submitted.median;
  state.counters["submit_p10_us"] = run.submitted.low;
  state.counters["submit_p90_us"] = run.submitted.high;
  state.counters["submit_cpu_us"] = run.submittedCpu.median;
  state.counters["submit_cpu_p10_us"] = run.submittedCpu.low;
  state.counters["submit_cpu_p90_us"] = run.submittedCpu.high;
  state.counters["frame_cpu_us"] = run.cpu.median;
  state.counters["frame_cpu_p10_us"] = run.cpu.low;
  state.counters["frame_cpu_p90_us"] = run.cpu.high;
  state.counters["box2d_step_us"] = run.box2d.median;
  state.counters["box2d_step_p10_us"] = run.box2d.low;
  state.counters["box2d_step_p90_us"] = run.box2d.high;
  state.counters["clear_present_us"] = run.idle;
  state.counters["allocations_per_frame"] = run.allocations;
  state.counters["gl_driver_allocations_per_frame"] = run.driverAllocations;
  state.counters["awake_bodies"] = awake;
  g_results[boxes].push_back(std::move(run));
}

BENCHMARK(BM_DemoScene)->Arg(0)->Arg(100)->Arg(400)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The child's work for BM_DemoSceneEngine: the scene's whole frames on the no-op driver; prints the median
// frame in microseconds as its last line.
int engineOnlyChild(int boxes) {
  setenv("GALLIUM_NOOP", "1", 1);
  DemoApp demo;
  demo.frame();
  demo.lua("benchmarkScene(" + std::to_string(boxes) + ")");
  for (int i = 0; i < SETTLE_FRAMES; ++i) demo.frame();
  FrameSamples samples;
  for (int round = 0; round < ROUNDS; ++round) timeFrames(demo, &samples);
  std::printf("%.3f\n", median(samples.submitted));
  return 0;
}

std::map<int, std::vector<double>> g_engineResults;
double runChild(const char* option, const char* argument = nullptr);

void BM_DemoSceneEngine(benchmark::State& state) {
  const int boxes = int(state.range(0));
  for (auto _ : state) {
    const double micros = runChild("--engine-only", std::to_string(boxes).c_str());
    if (micros < 0) {
      state.SkipWithError("the child run failed");
      return;
    }
    g_engineResults[boxes].push_back(micros);
    state.counters["frame_us"] = micros;
  }
}

BENCHMARK(BM_DemoSceneEngine)->Arg(0)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Start-up, in child processes ---------------------------------------------------------------------------

Clock::time_point g_started;
double g_firstFrame = -1;

struct StartUpHook {
  player::FrameDriver driver{player::FrameDriver::Plan{{}, 1, {}, false}};

  static void hook(int frame, void* user) {
    if (frame == 1 && g_firstFrame < 0) g_firstFrame = microsecondsSince(g_started);
    player::FrameDriver::hook(frame, &static_cast<StartUpHook*>(user)->driver);
  }
};

// The child's work: Game_Main on the demo's tree until its first frame is presented (the frame driver then
// presses the power key). Prints the microseconds as its last line.
int startUpChild() {
  headless();
  const std::string save = temporaryDirectory("demo-bench-start");
  StartUpHook hook;
  SDL_GLES_SetFrameHook(&StartUpHook::hook, &hook);
  std::string data = DEMO_DATA_ROOT;
  g_started = Clock::now();
  const int result = Game_Main(&data[0], const_cast<char*>(save.c_str()));
  std::filesystem::remove_all(save);
  if (result != 0 || g_firstFrame < 0) return 1;
  std::printf("%.0f\n", g_firstFrame);
  return 0;
}

// The platform alone: SDL video, the OpenGL ES 2.0 context, one cleared and presented frame.
int platformChild() {
  headless();
  StartUpHook hook;
  SDL_GLES_SetFrameHook(&StartUpHook::hook, &hook);
  g_started = Clock::now();
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(1920, 1080, 32, 0)) return 1;
  if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != 0) return 1;
  {
    lang::Ptr<gr::Context> context = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
    context->beginScene();
    context->clear(0x000000, true, true, true);
    context->endScene();
    context->present();
  }
  SDL_Quit();
  if (g_firstFrame < 0) return 1;
  std::printf("%.0f\n", g_firstFrame);
  return 0;
}

std::string g_self;

// Runs this program with the option (and its argument); answers the figure it printed last, or -1.
double runChild(const char* option, const char* argument) {
  const std::string output = temporaryDirectory("demo-bench-child") + "/out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(g_self.c_str()), const_cast<char*>(option), const_cast<char*>(argument), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, g_self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  // The game's scripts print too: the figure is the last line.
  double micros = -1;
  if (FILE* f = std::fopen(output.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "%lf", &micros) != 1) micros = -1;
    std::fclose(f);
  }
  std::filesystem::remove_all(std::filesystem::path(output).parent_path());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? micros : -1;
}

void startUp(benchmark::State& state, const char* option) {
  for (auto _ : state) {
    const double micros = runChild(option);
    if (micros < 0) {
      state.SkipWithError("the child run failed");
      return;
    }
    state.SetIterationTime(micros / 1e6);
  }
}

// The player's main loop on the demo's title screen, counting the allocator calls (outside the GL driver) of
// the frames from MainLoopHook::FIRST to LAST: the shell, the runtime stand-in (without its call record, as the
// player runs unless asked for it), the game application and its scripts. Prints the calls per frame.
struct MainLoopHook {
  static constexpr int FIRST = 100;
  static constexpr int LAST = 400;
  player::FrameDriver driver{player::FrameDriver::Plan{{}, LAST, {}, false}};
  long first = -1, last = -1;

  static void hook(int frame, void* user) {
    MainLoopHook& self = *static_cast<MainLoopHook*>(user);
    if (frame == FIRST) self.first = benchsupport::allocations();
    if (frame == LAST) self.last = benchsupport::allocations();
    player::FrameDriver::hook(frame, &self.driver);
  }
};

int mainLoopChild() {
  headless();
  qvane::StandIn::settings().recordCalls = false;
  const std::string save = temporaryDirectory("demo-bench-loop");
  MainLoopHook hook;
  SDL_GLES_SetFrameHook(&MainLoopHook::hook, &hook);
  std::string data = DEMO_DATA_ROOT;
  const int result = Game_Main(&data[0], const_cast<char*>(save.c_str()));
  std::filesystem::remove_all(save);
  if (result != 0 || hook.first < 0 || hook.last < 0) return 1;
  std::printf("%.2f\n", double(hook.last - hook.first) / (MainLoopHook::LAST - MainLoopHook::FIRST));
  return 0;
}

void BM_MainLoopAllocations(benchmark::State& state) {
  for (auto _ : state) {
    const double perFrame = runChild("--main-loop");
    if (perFrame < 0) {
      state.SkipWithError("the child run failed");
      return;
    }
    state.counters["allocations_per_frame"] = perFrame;
  }
}

BENCHMARK(BM_MainLoopAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state) { startUp(state, "--start-up"); }
void BM_PlatformStartUp(benchmark::State& state) { startUp(state, "--platform-start-up"); }

BENCHMARK(BM_PlatformStartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A figure that the summary derives from a difference, with the spread its samples allow; measured when the
// spread stays above zero.
struct Derived {
  const char* name;
  Spread spread;
  bool measured() const { return spread.low > 0; }
};

// Prints the figures of a summary line: the measured ones with their spread, then the names of the others
// with the spread that kept them out.
void printDerived(const std::vector<Derived>& figures, const char* unit) {
  const char* separator = "";
  for (const Derived& d : figures) {
    if (!d.measured()) continue;
    std::printf("%s%.2f %s %s (%.2f to %.2f)", separator, d.spread.median, unit, d.name, d.spread.low, d.spread.high);
    separator = ", ";
  }
  const char* heading = *separator ? "; not measured, within noise: " : "not measured, within noise: ";
  for (const Derived& d : figures) {
    if (d.measured()) continue;
    std::printf("%s%s (%.2f to %.2f %s)", heading, d.name, d.spread.low, d.spread.high, unit);
    heading = ", ";
  }
  std::printf("\n");
}

// The round medians of one kind and figure over every run of a scene.
std::vector<double> rounds(const std::vector<SceneRun>& runs, FrameSamples SceneRun::*kind,
                           std::vector<double> FrameSamples::*figure) {
  std::vector<double> values;
  for (const SceneRun& run : runs) values.insert(values.end(), (run.*kind.*figure).begin(), (run.*kind.*figure).end());
  return values;
}

// A split of a scene's frame: round by round, the figure of one kind less that of the next, which differs from
// it in one part of the frame.
Derived split(const char* name, const std::vector<SceneRun>& runs, FrameSamples SceneRun::*with,
              FrameSamples SceneRun::*without, std::vector<double> FrameSamples::*figure) {
  const std::vector<double> a = rounds(runs, with, figure), b = rounds(runs, without, figure);
  std::vector<double> differences(a.size());
  for (size_t r = 0; r < a.size(); ++r) differences[r] = a[r] - b[r];
  return {name, Spread::of(differences)};
}

// The cost of one more box: the difference of two scenes' median rounds over their difference in boxes, its
// spread from the 10th and 90th percentiles of each scene's rounds.
Derived perBox(const char* name, const std::vector<SceneRun>& more, const std::vector<SceneRun>& fewer, int boxes,
               std::vector<double> FrameSamples::*figure) {
  const Spread a = Spread::of(rounds(more, &SceneRun::whole, figure));
  const Spread b = Spread::of(rounds(fewer, &SceneRun::whole, figure));
  return {name, {(a.median - b.median) / boxes, (a.low - b.high) / boxes, (a.high - b.low) / boxes}};
}

void printSummary() {
  for (const auto& [boxes, runs] : g_results) {
    std::printf("A frame of %d boxes split, medians of %zu rounds over %zu runs: ", boxes, runs.size() * ROUNDS,
                runs.size());
    const auto mainThread = &FrameSamples::submittedCpuRounds;
    printDerived(
        {split("of physics (main thread's CPU time)", runs, &SceneRun::whole, &SceneRun::noPhysics, mainThread),
         split("of drawing (finished frame)", runs, &SceneRun::noPhysics, &SceneRun::noDrawing,
               &FrameSamples::finishedRounds),
         split("of scripts (main thread's CPU time)", runs, &SceneRun::noDrawing, &SceneRun::idleFrames, mainThread)},
        "us");
  }
  for (const auto& [boxes, runs] : g_results) {
    if (boxes == 0 || !g_results.count(0)) continue;
    const std::vector<SceneRun>& empty = g_results[0];
    std::printf("One more box, (frame(%d) - frame(0)) / %d: ", boxes, boxes);
    printDerived({perBox("of a finished frame", runs, empty, boxes, &FrameSamples::finishedRounds),
                  perBox("of its submission", runs, empty, boxes, &FrameSamples::submittedRounds),
                  perBox("of the main thread's CPU time", runs, empty, boxes, &FrameSamples::submittedCpuRounds),
                  perBox("of CPU time (all threads)", runs, empty, boxes, &FrameSamples::cpuRounds)},
                 "us");
  }
  for (const auto& [boxes, runs] : g_engineResults) {
    if (boxes == 0 || !g_engineResults.count(0)) continue;
    const std::vector<double>& empty = g_engineResults[0];
    const auto [low, high] = std::minmax_element(runs.begin(), runs.end());
    const auto [emptyLow, emptyHigh] = std::minmax_element(empty.begin(), empty.end());
    std::printf(
        "The engine's own main-thread work per box (without the GL driver), (frame(%d) - frame(0)) / %d, "
        "from %zu and %zu runs (goal: at most 0.5 us): ",
        boxes, boxes, runs.size(), empty.size());
    printDerived(
        {{"a box", {(median(runs) - median(empty)) / boxes, (*low - *emptyHigh) / boxes, (*high - *emptyLow) / boxes}}},
        "us");
  }
}

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0][0] == '/' ? argv[0] : (std::filesystem::current_path() / argv[0]).string();
  if (argc == 2 && std::strcmp(argv[1], "--start-up") == 0) return startUpChild();
  if (argc == 2 && std::strcmp(argv[1], "--platform-start-up") == 0) return platformChild();
  if (argc == 2 && std::strcmp(argv[1], "--main-loop") == 0) return mainLoopChild();
  if (argc == 3 && std::strcmp(argv[1], "--engine-only") == 0) return engineOnlyChild(std::atoi(argv[2]));
  // Three runs of each benchmark in random order unless asked otherwise: the machine's speed drifts over the
  // minutes of a run, and the cost of one more box is a difference of two scenes' frames.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=3";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleaving});
  argc = int(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
