-- Level 3, "Winter Night": a two-storey stone keep with a crystal on each floor under a roof, a lift that
-- rides up and down with a glass box, and a crate wall.
filename = "level3.lua"
theme = "night"
physicsToWorld = 20
castleCameraData = {x = 0, y = -1059, scale = 0.85, left = -5, right = 120}
keskCameraData = {x = 8, y = -6.5}
counts = {shots = 4}
doNotWaitForMovingObjects = false
themeSprites = {
  moon = {sprite = "MOON", x = 700, y = -880, scaleX = 1, scaleY = 1, angle = 0, layer = 0},
}
levelParticles = {{name = "snow", rate = 6}}
world = {
  ground = {name = "ground", definition = "ground", x = 60, y = 2, angle = 0},
  sp1 = {name = "sp1", definition = "stone_pillar", x = 65, y = -2, angle = 0},
  sp2 = {name = "sp2", definition = "stone_pillar", x = 71, y = -2, angle = 0},
  c1 = {name = "c1", definition = "crystal", x = 68, y = -0.8, angle = 0},
  slab1 = {name = "slab1", definition = "stone_slab", x = 68, y = -4.5, angle = 0},
  sp3 = {name = "sp3", definition = "stone_pillar", x = 65.5, y = -7, angle = 0},
  sp4 = {name = "sp4", definition = "stone_pillar", x = 70.5, y = -7, angle = 0},
  c2 = {name = "c2", definition = "crystal", x = 68, y = -5.8, angle = 0},
  slab2 = {name = "slab2", definition = "stone_slab", x = 68, y = -9.5, angle = 0},
  roof = {name = "roof", definition = "wood_roof", x = 68, y = -11, angle = 0},
  gp1 = {name = "gp1", definition = "glass_pane", x = 61, y = -2, angle = 0},
  w1 = {name = "w1", definition = "wood_box", x = 78, y = -1, angle = 0},
  w2 = {name = "w2", definition = "wood_box", x = 80, y = -1, angle = 0},
  w3 = {name = "w3", definition = "wood_box", x = 79, y = -3, angle = 0},
  c3 = {name = "c3", definition = "crystal", x = 79, y = -4.8, angle = 0},
  post = {name = "post", definition = "stone_anchor", x = 52, y = -16, angle = 0},
  lift = {name = "lift", definition = "stone_slab", x = 52, y = -7, angle = 0},
  liftBox = {name = "liftBox", definition = "glass_box", x = 52, y = -8.5, angle = 0},
}
joints = {
  -- The lift slides along the vertical through the post, three units either way, and turns at the ends.
  rail = {type = 4, name = "rail", end1 = "post", end2 = "lift", x1 = 0, y1 = 9, worldAxisX = 0, worldAxisY = 1,
    lowerLimit = -3, upperLimit = 3, motor = true, motorSpeed = 2, maxTorque = 3000, backAndForth = true},
}
