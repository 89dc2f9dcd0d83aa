-- Block definitions of the test game: damage factors and one theme.
damageFactors = {
  normal = { damageMultiplier = { wood = 1, rock = 0.5 }, velocityMultiplier = { wood = 0.8, rock = 0.4 } },
}
themes = {
  meadow = {
    color = { r = 120, g = 180, b = 255 },
    groundColor = { r = 60, g = 120, b = 40 },
    bgLayers = { { "sky", "SKY" } },
    fgLayers = { { "grass", "GRASS", 1.2 } },
  },
}
