-- Blocks, damage factors and themes of the demo game, read into blockTable (at start-up and by every level
-- load). Sizes are physics units (20 pixels each); density in mass per square unit; strength is what a block
-- can take before it breaks, defence what every hit loses before it counts.

-- What a level's world entries name in "definition".
definitions = {
  ground = {shape = "box", width = 400, height = 4, density = 0, friction = 0.9, restitution = 0,
    material = "immovable", kind = "ground"},
  launcher = {shape = "box", width = 0.2, height = 0.2, density = 0, friction = 0, restitution = 0,
    collides = false, material = "immovable", kind = "launcher", z = 1,
    parts = {{sprite = "SLINGSHOT", x = 0, y = 0, angle = 0, scale = 1}}},

  wood_box = {shape = "box", sprite = "WOOD_BOX", cracked = "WOOD_BOX_CRACKED", width = 2, height = 2,
    density = 1, friction = 0.6, restitution = 0.05, material = "wood", strength = 18, defence = 2,
    score = 100, particles = "wood_break", breakSound = "break_wood", hitSound = "hit_wood"},
  wood_plank = {shape = "box", sprite = "WOOD_PLANK", cracked = "WOOD_PLANK_CRACKED", width = 8, height = 1,
    density = 1, friction = 0.6, restitution = 0.05, material = "wood", strength = 24, defence = 2,
    score = 150, particles = "wood_break", particleCount = 14, breakSound = "break_wood", hitSound = "hit_wood"},
  wood_pillar = {shape = "box", sprite = "WOOD_PILLAR", cracked = "WOOD_PILLAR_CRACKED", width = 1, height = 6,
    density = 1, friction = 0.6, restitution = 0.05, material = "wood", strength = 20, defence = 2,
    score = 120, particles = "wood_break", particleCount = 12, breakSound = "break_wood", hitSound = "hit_wood"},
  -- A roof: a triangle 4 units wide and 2 high around its body's origin, corners counter-clockwise.
  wood_roof = {shape = "polygon", sprite = "WOOD_ROOF", width = 4, height = 2,
    vertices = {{-2, 1}, {0, -1}, {2, 1}},
    density = 0.8, friction = 0.6, restitution = 0.05, material = "wood", strength = 16, defence = 1,
    score = 120, particles = "wood_break", breakSound = "break_wood", hitSound = "hit_wood"},

  stone_box = {shape = "box", sprite = "STONE_BOX", cracked = "STONE_BOX_CRACKED", width = 2, height = 2,
    density = 2.5, friction = 0.8, restitution = 0, material = "stone", strength = 60, defence = 8,
    score = 200, particles = "stone_break", breakSound = "break_stone", hitSound = "hit_stone"},
  stone_pillar = {shape = "box", sprite = "STONE_PILLAR", cracked = "STONE_PILLAR_CRACKED", width = 1,
    height = 4, density = 2.5, friction = 0.8, restitution = 0, material = "stone", strength = 45, defence = 6,
    score = 200, particles = "stone_break", breakSound = "break_stone", hitSound = "hit_stone"},
  -- A stone fixed in place (a body without mass): unbreakable, it holds turning and sliding parts.
  stone_anchor = {shape = "box", sprite = "STONE_BOX", width = 2, height = 2, density = 0, friction = 0.8,
    restitution = 0, material = "stone", kind = "anchor", hitSound = "hit_stone"},
  stone_slab = {shape = "box", sprite = "STONE_SLAB", cracked = "STONE_SLAB_CRACKED", width = 6, height = 1,
    density = 2.5, friction = 0.8, restitution = 0, material = "stone", strength = 50, defence = 6,
    score = 250, particles = "stone_break", particleCount = 14, breakSound = "break_stone", hitSound = "hit_stone"},

  glass_box = {shape = "box", sprite = "GLASS_BOX", cracked = "GLASS_BOX_CRACKED", width = 2, height = 2,
    density = 0.6, friction = 0.3, restitution = 0.1, material = "glass", strength = 8, defence = 0,
    score = 80, particles = "glass_break", breakSound = "break_glass", hitSound = "hit_glass"},
  glass_pane = {shape = "box", sprite = "GLASS_PANE", cracked = "GLASS_PANE_CRACKED", width = 1, height = 4,
    density = 0.6, friction = 0.3, restitution = 0.1, material = "glass", strength = 6, defence = 0,
    score = 80, particles = "glass_break", breakSound = "break_glass", hitSound = "hit_glass"},

  -- The crystals: round, drawn as their parts (body, shine, eyes), rolling with the light sound.
  crystal = {shape = "circle", radius = 0.8, density = 0.8, friction = 0.5, restitution = 0.2,
    material = "crystal", kind = "crystal", rolling = "light", strength = 10, defence = 0, score = 1000,
    particles = "crystal_break", particleCount = 16, breakSound = "crystal", hitSound = "hit_glass",
    parts = {
      {sprite = "CRYSTAL_BODY", x = 0, y = 0, angle = 0, scale = 1},
      {sprite = "CRYSTAL_SHINE", x = -6, y = -6, angle = 0, scale = 1},
      {sprite = "CRYSTAL_EYE", x = -5, y = 1, angle = 0, scale = 1},
      {sprite = "CRYSTAL_EYE", x = 6, y = 1, angle = 0, scale = 1},
    }},
}

-- How hard the player's ball hits each material (damage) and how much of its speed it keeps when it
-- breaks through (velocity).
damageFactors = {
  ball = {
    damageMultiplier = {wood = 1.0, stone = 0.7, glass = 1.6, crystal = 1.5, immovable = 0},
    velocityMultiplier = {wood = 0.85, stone = 0.5, glass = 0.95, crystal = 0.9, immovable = 0},
  },
}

-- Scenery: background colour, ground colour, background layers (far to near) and foreground layers, each
-- {name, sprite, parallax, scale}. The layers' tiles stand on the ground line.
themes = {
  meadow = {
    color = {r = 140, g = 205, b = 240}, groundColor = {r = 96, g = 64, b = 40},
    bgLayers = {{"clouds", "CLOUDS", 0.15, 1}, {"hillsFar", "HILLS_FAR", 0.35, 1}, {"hillsNear", "HILLS_NEAR", 0.6, 1}},
    fgLayers = {{"grass", "GRASS", 1, 1}},
  },
  desert = {
    color = {r = 250, g = 214, b = 160}, groundColor = {r = 180, g = 140, b = 90},
    bgLayers = {{"dunesFar", "DUNES_FAR", 0.3, 1}, {"dunesNear", "DUNES_NEAR", 0.6, 1}},
    fgLayers = {{"sand", "SAND", 1, 1}},
  },
  night = {
    color = {r = 22, g = 28, b = 60}, groundColor = {r = 70, g = 80, b = 100},
    bgLayers = {{"mountains", "MOUNTAINS", 0.25, 1}, {"pines", "PINES", 0.55, 1}},
    fgLayers = {{"snow", "SNOW", 1, 1}},
  },
}
