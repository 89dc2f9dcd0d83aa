-- Particle definitions of the test game: read into `particleTable` whenever a level loads.
dust = { sprites = { "DUST" }, lifeTime = 1 }
