-- Level 1, "Green Meadow": a small wooden tower with two crystals, one high between glass boxes and one on
-- the ground beside a stone block. Positions in physics units (20 pixels), y downwards, the ground's top
-- at y = 0; the camera corner in world pixels.
filename = "level1.lua"
theme = "meadow"
physicsToWorld = 20
-- The view: camera corner and scale, and the level's left and right limits (units).
castleCameraData = {x = 0, y = -900, scale = 1, left = -5, right = 100}
-- The launch point: the top of the launcher's fork.
keskCameraData = {x = 8, y = -6.5}
counts = {shots = 3}
doNotWaitForMovingObjects = false
themeSprites = {
  sun = {sprite = "SUN", x = 660, y = -780, scaleX = 1, scaleY = 1, angle = 0, layer = 0},
}
levelParticles = {{name = "leaves", rate = 1.5}}
world = {
  ground = {name = "ground", definition = "ground", x = 48, y = 2, angle = 0},
  p1 = {name = "p1", definition = "wood_pillar", x = 42, y = -3, angle = 0},
  p2 = {name = "p2", definition = "wood_pillar", x = 50, y = -3, angle = 0},
  s1 = {name = "s1", definition = "stone_box", x = 45, y = -1, angle = 0},
  c2 = {name = "c2", definition = "crystal", x = 48, y = -0.8, angle = 0},
  plank1 = {name = "plank1", definition = "wood_plank", x = 46, y = -6.5, angle = 0},
  g1 = {name = "g1", definition = "glass_box", x = 44, y = -8, angle = 0},
  c1 = {name = "c1", definition = "crystal", x = 46, y = -7.8, angle = 0},
  g2 = {name = "g2", definition = "glass_box", x = 48, y = -8, angle = 0},
  plank2 = {name = "plank2", definition = "wood_plank", x = 46, y = -9.5, angle = 0},
  roof = {name = "roof", definition = "wood_roof", x = 46, y = -11, angle = 0},
  w1 = {name = "w1", definition = "wood_box", x = 58, y = -1, angle = 0},
  w2 = {name = "w2", definition = "wood_box", x = 58, y = -3, angle = 0},
  w3 = {name = "w3", definition = "wood_box", x = 58, y = -5, angle = 0},
}
-- The lower plank is welded to both pillars.
joints = {
  weldLeft = {type = 2, name = "weldLeft", end1 = "p1", end2 = "plank1", x1 = 0, y1 = -3, x2 = -4, y2 = 0},
  weldRight = {type = 2, name = "weldRight", end1 = "p2", end2 = "plank1", x1 = 0, y1 = -3, x2 = 4, y2 = 0},
}
