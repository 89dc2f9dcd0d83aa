emitters = { e = { type = 'DomainParticleEmitter', emissionRate = { 'RANGE', 1 } } }
