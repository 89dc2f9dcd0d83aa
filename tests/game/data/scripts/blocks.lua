-- Block definitions of the test game: damage factors, block kinds and one theme.
damageFactors = {
  normal = { damageMultiplier = { wood = 1, rock = 0.5 }, velocityMultiplier = { wood = 0.8, rock = 0.4 } },
}
kinds = {
  slab = { width = 20, height = 1, density = 0 },
  woodBox = { width = 1, height = 1, density = 1 },
  projectile = { radius = 0.5, density = 2 },
}
themes = {
  meadow = {
    color = { r = 120, g = 180, b = 255 },
    groundColor = { r = 60, g = 120, b = 40 },
    bgLayers = { { "sky", "SKY" } },
    fgLayers = { { "grass", "GRASS", 1.2 } },
  },
}
