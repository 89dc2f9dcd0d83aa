local function fountain(rate, kill, anim)
  return { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', rate },
           emissionMaxParticles = { 'CONSTANT', 3 }, emissionLimitKill = kill,
           spriteAnimation = anim, spriteFrameRate = { 'CONSTANT', 30 },
           particleLifeTime = { 'CONSTANT', -1 }, sprites = { 'A', 'C' } }
end
emitters = { a = fountain(100, 'RANDOM', 'RANDOM'), b = fountain(2 * 50, 'OLDEST', 'LIFE'),
             c = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', 1e30 },
                   emissionMaxParticles = { 'CONSTANT', 0/0 } } }
