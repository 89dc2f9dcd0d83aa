// Name lookups of the asset manager, which the game and the scripts make for every sprite they draw: the flat
// sprite registry answers a name with one hash probe, beside the same lookups in a standard unordered_map of
// std::string keys. Reports lookups per second and heap allocations per lookup (none).
#include <benchmark/benchmark.h>
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

const int SHEETS = 20;
const int SPRITES_PER_SHEET = 100;

std::string spriteName(int sheet, int sprite) {
  return "SPRITE_" + std::to_string(sheet) + "_" + std::to_string(sprite);
}

void BM_ResourcesGetSprite(benchmark::State& state) {
  lang::Ptr<game::Resources> res = new game::Resources(nullptr);
  std::vector<lang::String> names;
  for (int s = 0; s < SHEETS; ++s) {
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(static_cast<gr::Image*>(nullptr));
    for (int i = 0; i < SPRITES_PER_SHEET; ++i) {
      const std::string name = spriteName(s, i);
      sheet->createSprite(name.c_str(), i, 0, 16, 16, 8, 8);
      names.push_back(name.c_str());
    }
    res->addSpriteSheet(("sheet" + std::to_string(s)).c_str(), sheet);
  }
  size_t next = 0;
  long found = 0;
  const long before = benchsupport::allocations();
  for (auto _ : state) {
    const game::Sprite* sprite = res->getSprite(names[next]);
    benchmark::DoNotOptimize(sprite);
    found += sprite != nullptr;
    next = next + 1 == names.size() ? 0 : next + 1;
  }
  state.counters["lookups"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocations/lookup"] = double(benchsupport::allocations() - before) / double(state.iterations());
  state.counters["found"] = double(found) / double(state.iterations());
}

// The reference: the same names in a standard hash map.
void BM_UnorderedMapFind(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  std::vector<std::string> names;
  for (int s = 0; s < SHEETS; ++s)
    for (int i = 0; i < SPRITES_PER_SHEET; ++i) {
      names.push_back(spriteName(s, i));
      map[names.back()] = i;
    }
  size_t next = 0;
  for (auto _ : state) {
    auto it = map.find(names[next]);
    benchmark::DoNotOptimize(it);
    next = next + 1 == names.size() ? 0 : next + 1;
  }
  state.counters["lookups"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ResourcesGetSprite);
BENCHMARK(BM_UnorderedMapFind);

}  // namespace

BENCHMARK_MAIN();
