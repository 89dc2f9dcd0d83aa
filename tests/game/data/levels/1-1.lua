-- A level of the test game: two blocks on a ground slab, a projectile, a joint and a timer link.
filename = "1-1.lua"
theme = "meadow"
physicsToWorld = 20
doNotWaitForMovingObjects = false
keskCameraData = { x = 100, y = 200, scale = 0.5 }
castleCameraData = { x = 900, y = 200, scale = 0.75 }
counts = { blocks = 3 }
themeSprites = {}
levelParticles = {}
joints = {
  hinge = { name = "hinge", type = 3, end1 = "left", end2 = "right", x1 = 0.5, y1 = 0, x2 = 0, y2 = 0 },
}
world = {
  ground = { name = "ground", definition = "slab", x = 10, y = 12, angle = 0 },
  left = { name = "left", definition = "woodBox", x = 8, y = 10, angle = 0 },
  right = { name = "right", definition = "woodBox", x = 9, y = 10, angle = 0.25 },
  kesk = { name = "kesk", definition = "projectile", x = 2, y = 9, angle = 0, owner = 1, startNumber = 1 },
}
