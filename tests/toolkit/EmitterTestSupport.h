// Emitters made from the text of one emitter table, a sprite provider with three sprites, and the random
// numbers the emitter draws, replayed, for the emitter tests.
#pragma once

#include <game/DomainParticleEmitter.h>
#include <game/SpriteSheet.h>
#include <gr/SurfaceFormat.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cstdlib>
#include <string>

#include "RecordingContext.h"
#include "SpriteTestSupport.h"

namespace toolkittest {

/// Sprites "A" (8 x 6, pivot 4, 3), "B" (10 x 10, pivot 0, 0) and "C" (2 x 4, pivot 1, 2) on one sheet of a
/// recording context.
struct EmitterSprites {
  lang::Ptr<RecordingContext> context = new RecordingContext();
  lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context->createImage(64, 64, 0, gr::SurfaceFormat(),
                                                                                  nullptr));
  SheetProvider provider{sheet};

  EmitterSprites() {
    sheet->createSprite("A", 0, 0, 8, 6, 4, 3);
    sheet->createSprite("B", 8, 0, 10, 10, 0, 0);
    sheet->createSprite("C", 20, 0, 2, 4, 1, 2);
  }
};

/// Runs the Lua text (the fields of one emitter table) into a table and loads a new emitter from it with the
/// provider; the emitter is reset when reset is true. The loader's exceptions leave.
inline lang::Ptr<game::DomainParticleEmitter> loadEmitter(const std::string& fields, game::SpriteProvider* provider,
                                                          bool reset = true) {
  lua::LuaState state;
  lang::Ptr<game::DomainParticleEmitter> emitter = new game::DomainParticleEmitter();
  {
    lua::LuaTable table(&state);
    state.compile(fields.data(), int(fields.size()), "emitter", &table);
    emitter->load(table, provider, nullptr, "test.lua");
  }
  if (reset) emitter->reset();
  return emitter;
}

/// The next random number in [0, 1] as the toolkit's samplers draw it: rand() times 2^-31.
inline double uniform() { return double(std::rand()) / 2147483648.0; }

}  // namespace toolkittest
