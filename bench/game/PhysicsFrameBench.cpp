// 400 dynamic boxes falling onto a ground and settling, fifteen seconds of frames at 30 per second: the game
// object's frames (GameLua::update with the scripts' callbacks and the contact damage) beside the same world
// stepped by Box2D alone. Reports, per frame, the Box2D step inside the game's frame, the game's own work
// around it (snapshots, interpolation, the status pass that writes the objects' tables, the script calls) and
// that work as a share of the step, over the whole run and over the steady frames after the boxes have settled
// and fallen asleep, with the heap allocations of the steady frames (none). The Box2D step inside the game's
// frame includes the contact callbacks, the game's damage work; the bare step beside it shows their cost.
#include <Box2DCompat.h>
#include <GameLua.h>
#include <SDL_gles.h>
#include <benchmark/benchmark.h>
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/LuaResources.h>
#include <gr/Context.h>
#include <gr/gles2/GLES2_Context.h>
#include <io/AppDataRoot.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/game/BenchOS.h"

namespace {

const int BOXES = 400;
const int FRAMES = 450;
// Frames from here on are steady: the stacks have settled and fallen asleep.
const int STEADY = 390;
const float STEP = GameLua::FIXED_STEP;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Box i of a 20 x 20 grid of 1 x 1 boxes over a ground 200 units wide, every other row shifted by half a box so
// that the stacks settle by sliding and toppling rather than standing as built.
void place(int i, float* x, float* y) {
  int row = i / 20;
  *x = -10.0f + float(i % 20) * 1.05f + (row % 2) * 0.5f;
  *y = 8.0f - float(row) * 1.2f;
}

using benchsupport::BenchOS;

class BenchApp : public framework::App {
 public:
  explicit BenchApp(framework::OSInterface* os) : framework::App(os) { setDataPath("data"); }
  void update(float, gr::Context*, int) override {}
};

// The game object over a headless context, a data tree with key settings of its own and a save directory,
// made once for the run.
struct Game {
  std::string root;
  lang::Ptr<gr::Context> context;
  std::unique_ptr<BenchOS> os;
  std::unique_ptr<BenchApp> app;
  lang::Ptr<lua::LuaState> state;
  lang::Ptr<game::LuaResources> res;
  lang::Ptr<GameLua> game;

  Game() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    if (SDL_GLES_SetAttribute(SDL_GLES_VERSION, 2) != 0) {
      std::fprintf(stderr, "no OpenGL ES context\n");
      std::exit(1);
    }
    context = gr::GLES2_createContext(1920, 1080, gr::Context::ORIENTATION_0);
    context->setShaderPath(BENCH_SHADER_DIR);

    char pattern[] = "/tmp/physics-bench-XXXXXX";
    root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/save");
    for (const char* setting : {GameLua::ASSET_KEY_SETTING, GameLua::USER_KEY_SETTING})
      std::ofstream(root + "/data/" + setting) << std::string(64, '7') << "\n";
    io::AppDataRoot::set((root + "/save").c_str());

    os.reset(new BenchOS(root));
    app.reset(new BenchApp(os.get()));
    state = new lua::LuaState;
    res = new game::LuaResources(state, context);
    game = new GameLua(app.get(), res, state, context);
    const char script[] = R"(
      objects.world = {}
      objects.joints = {}
      deadBlocks = {}
      blockTable = {damageFactors = {}}
      scoreTable = {blocks = {score = 0}}
      function removeBlocks() end
      function update() end
      function blockCollision() end
      function keskCollision() end
      function calculatePlaytime() end
    )";
    state->compile(script, int(sizeof script - 1), "bench", game.ptr());
    game->worldObjects = game->objects.getTable("world");
    game->deadBlocks = game->getTable("deadBlocks");
    game->blockTable = game->getTable("blockTable");
    game->physicsEnabled = true;
  }
  ~Game() {
    game = nullptr;
    res = nullptr;
    state = nullptr;
    std::filesystem::remove_all(root);
  }

  // A fresh level in a fresh world (so that every run steps the same): the ground and the boxes, each box a
  // block of strength 1000.
  void build() {
    while (game->renderObjects.size() > 0) game->destroyObject(game->renderObjects.begin().value());
    delete game->world;
    game->world = Box2DCompat::createWorld(b2Vec2(0, 20), true);
    game->world->SetContactListener(game.ptr());
    game->world->SetContactFilter(game.ptr());
    game->timeAccumulator = 0;
    game->createBoxLua("ground", "", 0, 10.5f, 200, 1, 0, 0.5f, 0, true, false, 0);
    lua::LuaTable world = game->objects.getTable("world");
    for (int i = 0; i < BOXES; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "box%d", i);
      float x, y;
      place(i, &x, &y);
      game->createBoxLua(name, "", x, y, 1, 1, 1, 0.5f, 0.1f, true, false, 1);
      world.getTable(name).setNumber("strength", 1000);
    }
  }
};

Game& game() {
  static Game instance;
  return instance;
}

// The same level in a world of its own, stepped by Box2D alone.
void BM_Box2DAlone(benchmark::State& state) {
  std::vector<double> leastStep(FRAMES, 1e9);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<b2World> world(Box2DCompat::createWorld(b2Vec2(0, 20), true));
    auto add = [&](float x, float y, float width, float height, float density, float restitution) {
      b2BodyDef def = Box2DCompat::bodyDef(x, y, density != 0);
      b2Body* body = world->CreateBody(&def);
      b2PolygonShape box;
      box.SetAsBox(width / 2, height / 2);
      b2FixtureDef fixture;
      fixture.shape = &box;
      fixture.density = density;
      fixture.friction = 0.5f;
      fixture.restitution = restitution;
      body->CreateFixture(&fixture);
    };
    add(0, 10.5f, 200, 1, 0, 0);
    for (int i = 0; i < BOXES; ++i) {
      float x, y;
      place(i, &x, &y);
      add(x, y, 1, 1, 1, 0.1f);
    }
    state.ResumeTiming();
    for (int frame = 0; frame < FRAMES; ++frame) {
      Clock::time_point start = Clock::now();
      world->Step(STEP, 10, 10);
      world->ClearForces();
      leastStep[frame] = std::min(leastStep[frame], millisecondsSince(start));
    }
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["step_ms"] = std::accumulate(leastStep.begin(), leastStep.end(), 0.0) / FRAMES;
  state.counters["steady_step_ms"] =
      std::accumulate(leastStep.begin() + STEADY, leastStep.end(), 0.0) / (FRAMES - STEADY);
}

// Every run steps the same world the same way, so frame f does the same work in every run: the least time
// that any run took for it is the least disturbed measurement, on a machine that is busy with other work.
void BM_GameFrames(benchmark::State& state) {
  Game& g = game();
  std::vector<double> leastOwn(FRAMES, 1e9), leastStep(FRAMES, 1e9);
  long steadyAllocations = 0;
  int awakeAtEnd = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.build();
    state.ResumeTiming();
    for (int frame = 0; frame < FRAMES; ++frame) {
      long allocations = benchsupport::allocations();
      Clock::time_point start = Clock::now();
      g.game->update(STEP);
      double frameTime = millisecondsSince(start);
      double stepTime = g.game->world->GetProfile().step;
      leastOwn[frame] = std::min(leastOwn[frame], frameTime - stepTime);
      leastStep[frame] = std::min(leastStep[frame], stepTime);
      if (frame >= STEADY) steadyAllocations += benchsupport::allocations() - allocations;
    }
    awakeAtEnd = 0;
    for (b2Body* body = g.game->world->GetBodyList(); body; body = body->GetNext()) awakeAtEnd += body->IsAwake();
  }
  auto sum = [](std::vector<double> const& times, int from, int to) {
    return std::accumulate(times.begin() + from, times.begin() + to, 0.0);
  };
  double own = sum(leastOwn, 0, FRAMES), step = sum(leastStep, 0, FRAMES);
  state.counters["step_ms"] = step / FRAMES;
  state.counters["own_ms"] = own / FRAMES;
  state.counters["own_percent_of_step"] = 100 * own / step;
  state.counters["steady_step_ms"] = sum(leastStep, STEADY, FRAMES) / (FRAMES - STEADY);
  state.counters["steady_own_ms"] = sum(leastOwn, STEADY, FRAMES) / (FRAMES - STEADY);
  state.counters["steady_allocations_per_frame"] =
      double(steadyAllocations) / (double(state.iterations()) * (FRAMES - STEADY));
  state.counters["awake_at_end"] = awakeAtEnd;
}

BENCHMARK(BM_Box2DAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GameFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
