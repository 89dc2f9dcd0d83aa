emitters = { e = { type = 'DomainParticleEmitter', sprites = { 'A', 'Z' } } }
