-- Level 2, "Dry Dunes": a stone gate with a crystal beneath it, a crystal hanging on a spring under the top
-- plank, a tower of crates with a crystal on top, and a plank turning on a motor.
filename = "level2.lua"
theme = "desert"
physicsToWorld = 20
castleCameraData = {x = 0, y = -1000, scale = 0.9, left = -5, right = 110}
keskCameraData = {x = 8, y = -6.5}
counts = {shots = 4}
doNotWaitForMovingObjects = false
themeSprites = {
  sun = {sprite = "SUN", x = 700, y = -850, scaleX = 1.3, scaleY = 1.3, angle = 0, layer = 0},
}
levelParticles = {{name = "sand", rate = 3}}
world = {
  ground = {name = "ground", definition = "ground", x = 55, y = 2, angle = 0},
  sp1 = {name = "sp1", definition = "stone_pillar", x = 50, y = -2, angle = 0},
  sp2 = {name = "sp2", definition = "stone_pillar", x = 56, y = -2, angle = 0},
  c1 = {name = "c1", definition = "crystal", x = 53, y = -0.8, angle = 0},
  slab = {name = "slab", definition = "stone_slab", x = 53, y = -4.5, angle = 0},
  g1 = {name = "g1", definition = "glass_box", x = 53, y = -6, angle = 0},
  wp1 = {name = "wp1", definition = "wood_pillar", x = 50.5, y = -8, angle = 0},
  wp2 = {name = "wp2", definition = "wood_pillar", x = 55.5, y = -8, angle = 0},
  top = {name = "top", definition = "wood_plank", x = 53, y = -11.5, angle = 0},
  c2 = {name = "c2", definition = "crystal", x = 53, y = -9.2, angle = 0},
  b1 = {name = "b1", definition = "wood_box", x = 66, y = -1, angle = 0},
  b2 = {name = "b2", definition = "wood_box", x = 66, y = -3, angle = 0},
  b3 = {name = "b3", definition = "wood_box", x = 66, y = -5, angle = 0},
  c3 = {name = "c3", definition = "crystal", x = 66, y = -6.8, angle = 0},
  hub = {name = "hub", definition = "stone_anchor", x = 78, y = -9, angle = 0},
  spinner = {name = "spinner", definition = "wood_plank", x = 78, y = -9, angle = 0},
}
joints = {
  -- The hanging crystal: a spring from the middle of the top plank's underside to the crystal's top.
  rope = {type = 1, name = "rope", end1 = "top", end2 = "c2", coordType = 2, x1 = 0, y1 = 0.5, x2 = 0, y2 = -0.8,
    frequency = 3, dampingRatio = 0.4},
  -- When the slab breaks, the glass box on it shatters a second later.
  fuse = {type = 5, name = "fuse", end1 = "slab", end2 = "g1", destroyTimer = 1},
  -- The plank turns about the stone hub.
  axle = {type = 3, name = "axle", end1 = "hub", end2 = "spinner", x1 = 0, y1 = 0, motor = true, motorSpeed = 1.2,
    maxTorque = 4000},
}
