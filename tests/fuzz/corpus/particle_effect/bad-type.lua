emitters = { e = { type = 'Fountain' } }
