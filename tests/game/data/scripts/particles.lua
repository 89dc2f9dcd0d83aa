-- Particle definitions of the test game, read into `particleTable` as the game reads its "/particles.lua".
-- The sprites DOT and F1 to F4 are those of the tests' sheet "frames".
particles = {
  -- One sprite, standing still at scale 1 for a second.
  still = {
    sprites = { "DOT" }, lifeTime = 1, randomizeBirthPosition = false,
    minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,
  },
  -- Four frames over two seconds.
  frames = {
    sprites = { "F1", "F2", "F3", "F4" }, sheet = "frames", animation = "lifeTime", lifeTime = 2,
    randomizeBirthPosition = false, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,
  },
  -- The same with the animation word in another case: one of the four sprites, chosen at birth.
  frameless = {
    sprites = { "F1", "F2", "F3", "F4" }, sheet = "frames", animation = "lifetime", lifeTime = 2,
    randomizeBirthPosition = false, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,
  },
  -- Falls from rest under an acceleration of 100 pixels per second squared, growing from 1 to 3.
  falling = {
    sprites = { "DOT" }, lifeTime = 10, gravityY = 100, randomizeBirthPosition = false,
    minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 3, maxScaleEnd = 3,
  },
  -- Spread over the burst's rectangle (randomizeBirthPosition absent), at speeds of 5 to 10 on each axis.
  spread = {
    sprites = { "DOT", "F1" }, lifeTime = 1, minVel = 5, maxVel = 10,
    minAngleVel = 1, maxAngleVel = 2, minScaleBegin = 0.5, maxScaleBegin = 1.5, minScaleEnd = 2, maxScaleEnd = 4,
  },
  -- Flies straight down at 10 pixels per second, turned a quarter.
  aimed = {
    sprites = { "DOT" }, lifeTime = 1, randomizeBirthPosition = false, minVel = 10, maxVel = 10,
    minAngleEmitter = 90, maxAngleEmitter = 90, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,
  },
  -- Only one emitter angle: no emitter angles, turned anywhere from 0 to 360 degrees.
  oneAngle = {
    sprites = { "DOT" }, lifeTime = 1, randomizeBirthPosition = false, minAngleEmitter = 30,
    minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,
  },
  -- Lives no time at all.
  instant = {
    sprites = { "DOT" }, lifeTime = 0, sheet = "frames", animation = "lifeTime",
    minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 2, maxScaleEnd = 2,
  },
  -- A sprite nothing registers: advanced, never drawn.
  unseen = { sprites = { "NO_SUCH_SPRITE" }, lifeTime = 1, minScaleBegin = 1, maxScaleBegin = 1 },
  -- No sprites: emits nothing.
  empty = { sprites = {}, lifeTime = 1 },
  -- Also in the tests' quorrenParticleTable, with another sprite.
  shared = { sprites = { "DOT" }, lifeTime = 1 },
}
