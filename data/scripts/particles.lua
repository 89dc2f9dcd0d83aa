-- Particle systems of the demo game, read into particleTable (and read again by every level load). Speeds
-- are world (or, for the menu, screen) pixels per second; angles of the emitter in degrees, where 270 points
-- up (y grows downwards); scales are factors of the sprite's size; times in seconds.
particles = {
  -- Bursts where blocks break.
  wood_break = {
    sprites = {"CHIP_1", "CHIP_2", "CHIP_3"},
    minVel = 120, maxVel = 320, minAngleEmitter = 200, maxAngleEmitter = 340,
    minAngleVel = -9, maxAngleVel = 9,
    minScaleBegin = 1.0, maxScaleBegin = 1.6, minScaleEnd = 0.5, maxScaleEnd = 0.9,
    lifeTime = 1.0, gravityX = 0, gravityY = 800,
  },
  stone_break = {
    sprites = {"PEBBLE_1", "PEBBLE_2", "PEBBLE_3"},
    minVel = 80, maxVel = 260, minAngleEmitter = 200, maxAngleEmitter = 340,
    minAngleVel = -4, maxAngleVel = 4,
    minScaleBegin = 1.0, maxScaleBegin = 1.8, minScaleEnd = 0.8, maxScaleEnd = 1.2,
    lifeTime = 1.1, gravityX = 0, gravityY = 900,
  },
  glass_break = {
    sprites = {"SHARD_1", "SHARD_2", "SHARD_3"},
    minVel = 150, maxVel = 380, minAngleEmitter = 180, maxAngleEmitter = 360,
    minAngleVel = -14, maxAngleVel = 14,
    minScaleBegin = 1.0, maxScaleBegin = 1.5, minScaleEnd = 0.3, maxScaleEnd = 0.6,
    lifeTime = 0.8, gravityX = 0, gravityY = 900,
  },
  crystal_break = {
    sprites = {"SPARKLE_1", "SPARKLE_2", "SPARKLE_3", "SPARKLE_4"},
    sheet = "game", animation = "lifeTime",
    minVel = 60, maxVel = 220, minAngleEmitter = 0, maxAngleEmitter = 360,
    minAngleVel = -3, maxAngleVel = 3,
    minScaleBegin = 0.8, maxScaleBegin = 1.4, minScaleEnd = 0.2, maxScaleEnd = 0.4,
    lifeTime = 0.9, gravityX = 0, gravityY = 120,
  },
  -- Smoke where the shot leaves and ends, dust where it first hits.
  smoke = {
    sprites = {"SMOKE"},
    minVel = -40, maxVel = 40, minAngleVel = -1, maxAngleVel = 1,
    minScaleBegin = 0.4, maxScaleBegin = 0.7, minScaleEnd = 1.2, maxScaleEnd = 1.8,
    lifeTime = 0.7, gravityX = 0, gravityY = -60,
  },
  dust = {
    sprites = {"SMOKE"},
    minVel = -60, maxVel = 60, minAngleVel = -2, maxAngleVel = 2,
    minScaleBegin = 0.2, maxScaleBegin = 0.4, minScaleEnd = 0.6, maxScaleEnd = 0.9,
    lifeTime = 0.5, gravityX = 0, gravityY = 0,
  },
  -- The title screen's sparkles (screen pixels).
  sparkle = {
    sprites = {"SPARKLE_1", "SPARKLE_2", "SPARKLE_3", "SPARKLE_4", "SPARKLE_3", "SPARKLE_2"},
    sheet = "game", animation = "lifeTime",
    minVel = 20, maxVel = 70, minAngleEmitter = 250, maxAngleEmitter = 290,
    minAngleVel = -1, maxAngleVel = 1,
    minScaleBegin = 0.6, maxScaleBegin = 1.2, minScaleEnd = 0.3, maxScaleEnd = 0.6,
    lifeTime = 1.6, gravityX = 0, gravityY = -10,
  },
  -- What falls from the sky of a level (level particles, drawn behind and in front of the world).
  leaves = {
    sprites = {"LEAF"},
    minVel = 20, maxVel = 70, minAngleEmitter = 30, maxAngleEmitter = 150,
    minAngleVel = -2, maxAngleVel = 2,
    minScaleBegin = 0.8, maxScaleBegin = 1.3, minScaleEnd = 0.8, maxScaleEnd = 1.3,
    lifeTime = 14, gravityX = 6, gravityY = 4,
  },
  sand = {
    sprites = {"PEBBLE_3"},
    minVel = 90, maxVel = 160, minAngleEmitter = 10, maxAngleEmitter = 40,
    minAngleVel = 0, maxAngleVel = 0,
    minScaleBegin = 0.6, maxScaleBegin = 1.0, minScaleEnd = 0.6, maxScaleEnd = 1.0,
    lifeTime = 12, gravityX = 0, gravityY = 6,
  },
  snow = {
    sprites = {"SNOWFLAKE"},
    minVel = 25, maxVel = 60, minAngleEmitter = 60, maxAngleEmitter = 120,
    minAngleVel = 0, maxAngleVel = 0,
    minScaleBegin = 0.6, maxScaleBegin = 1.4, minScaleEnd = 0.6, maxScaleEnd = 1.4,
    lifeTime = 20, gravityX = 0, gravityY = 3,
  },
}
