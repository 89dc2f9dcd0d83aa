emitters = { e = { type = 'DomainParticleEmitter', emissionRate = { 'CONSTANT', math.random() } } }
