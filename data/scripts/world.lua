-- The demo game's playfield: building a level from its table, the launcher and the shots, and what
-- happens when things collide and break. Loaded into the game table by the game logic (its functions and
-- the collision callbacks become fields of the game table).
--
-- Units: physics positions are world units (y downwards, the ground's top at y = 0); the engine draws one
-- unit as 20 world pixels and shows a world pixel p at (p - camera corner) * camera scale on the screen.

local _G = _G
local pairs, ipairs, next, type, tostring = _G.pairs, _G.ipairs, _G.next, _G.type, _G.tostring
local math, table, string = _G.math, _G.table, _G.string
local res, particles = _G.res, _G.particles

UNIT = 20          -- world pixels per physics unit
GRAVITY = 20       -- units per second squared, downwards
AIM_FACTOR = 1.25  -- launch speed per unit of distance between the launch point and the pointer
MAX_SPEED = 50     -- units per second
SHOT_RADIUS = 0.7

camera = {x = 0, y = -900, scale = 1}

function worldToScreen(x, y)
  return (x * UNIT - camera.x) * camera.scale, (y * UNIT - camera.y) * camera.scale
end

function screenToWorld(sx, sy)
  return (sx / camera.scale + camera.x) / UNIT, (sy / camera.scale + camera.y) / UNIT
end

function setCamera(x, y, scale)
  camera.x, camera.y, camera.scale = x, y, scale
  setTopLeft(x, y)
  setWorldScale(scale)
end

-- Sounds, at most one start of the same sound in 60 ms (a falling tower touches many times in one step).
local lastPlayed = {}
function playSound(name, track, volume)
  local now = playtime or 0
  if lastPlayed[name] and now - lastPlayed[name] < 0.06 then
    return
  end
  lastPlayed[name] = now
  if audioReady then
    res.playAudio(name, volume or 1, false, track or 0)
  end
end

local function sortedKeys(t)
  local keys = {}
  for k in pairs(t) do
    keys[#keys + 1] = k
  end
  table.sort(keys)
  return keys
end

-- One object of the level from its definition in blockTable.definitions; its table in objects.world gets
-- the fields the collisions read (material, strength, defence) and the game's own (kind, definition).
function createObject(name, definitionName, x, y, angle)
  local def = blockTable.definitions[definitionName]
  if not def then
    _G.error("no block definition " .. tostring(definitionName) .. " for " .. name)
  end
  local z = def.z or 2
  if def.shape == "circle" then
    createCircle(name, def.sprite or "", x, y, def.radius, def.density, def.friction, def.restitution, false, z)
  elseif def.shape == "polygon" then
    clearVertices()
    for _, v in ipairs(def.vertices) do
      addVertex(v[1], v[2])
    end
    createPolygon(name, def.sprite or "", x, y, def.width, def.height, def.density, def.friction, def.restitution,
      def.collides ~= false, false, z)
  else
    createBox(name, def.sprite or "", x, y, def.width, def.height, def.density, def.friction, def.restitution,
      def.collides ~= false, false, z)
  end
  if angle and angle ~= 0 then
    setRotation(name, angle)
  end
  if def.rolling then
    setMaterial(name, def.rolling)
  end
  if def.parts then
    setupCompoObject(name, def.parts, def.partScale or 1)
  end
  local t = objects.world[name]
  t.definition = definitionName
  t.kind = def.kind or "block"
  t.material = def.material
  t.strength = def.strength
  t.maxStrength = def.strength
  t.defence = def.defence
  return t
end

-- Builds the loaded level (loadLevel put it into loadedObjects): objects in name order, joints, theme
-- sprites and camera. Answers the number of crystals.
function buildLevel(level)
  local view = level.castleCameraData
  setCamera(view.x, view.y, view.scale)
  setLevelLimits(view.left, 0, view.right, 0)
  setTheme(level.theme)
  local crystals = 0
  for _, name in ipairs(sortedKeys(level.world)) do
    local entry = level.world[name]
    local t = createObject(name, entry.definition, entry.x, entry.y, entry.angle)
    if t.kind == "crystal" then
      crystals = crystals + 1
    end
  end
  for _, name in ipairs(sortedKeys(level.joints or {})) do
    createJoint(level.joints[name])
  end
  for _, name in ipairs(sortedKeys(level.themeSprites or {})) do
    local s = level.themeSprites[name]
    createThemeSprite(name, s.sprite, s.x, s.y, s.scaleX or 1, s.scaleY or 1, s.angle or 0, s.layer or 0)
  end
  launchPoint = {x = level.keskCameraData.x, y = level.keskCameraData.y}
  createObject("launcher", "launcher", launchPoint.x, 0, 0)
  return crystals
end

-- Joints whose motor runs back and forth turn round at their limits.
function turnJoints()
  for name, j in pairs(objects.joints) do
    if j.backAndForth == true then
      checkJointLimits(name)
    end
  end
end

-- The launch velocity for the pointer at (sx, sy) on the screen: towards the pointer, faster the farther it
-- is, at most MAX_SPEED.
function aimVelocity(sx, sy)
  local wx, wy = screenToWorld(sx, sy)
  local vx, vy = (wx - launchPoint.x) * AIM_FACTOR, (wy - launchPoint.y) * AIM_FACTOR
  local speed = math.sqrt(vx * vx + vy * vy)
  if speed > MAX_SPEED then
    vx, vy = vx * MAX_SPEED / speed, vy * MAX_SPEED / speed
  end
  return vx, vy
end

-- The first part of the flight, as dots on the screen.
function drawAim(vx, vy)
  screenState()
  for i = 1, 9 do
    local t = i * 0.07
    local x, y = worldToScreen(launchPoint.x + vx * t, launchPoint.y + vy * t + 0.5 * GRAVITY * t * t)
    res.drawSprite("AIM_DOT", x, y)
  end
end

function fire(vx, vy)
  shotNumber = shotNumber + 1
  local name = "shot" .. shotNumber
  createCircle(name, "BALL", launchPoint.x, launchPoint.y, SHOT_RADIUS, 5, 0.5, 0.3, true, 3)
  local t = objects.world[name]
  t.kind = "shot"
  t.material = "iron"
  t.damageFactors = "ball"
  setVelocity(name, vx, vy)
  startNewTrajectory()
  currentShot = name
  shotHit = false
  lastTrail = nil
  levelStats.shots = levelStats.shots + 1
  stats.shotsFired = addCount(stats.shotsFired or 0, 1)
  playSound("launch", 0)
  particles.addParticles("smoke", 4, launchPoint.x * UNIT, launchPoint.y * UNIT, 20, 20, 0, false, false)
end

-- The flying shot leaves a dotted trail, one dot every 30 world pixels.
function traceShot()
  local t = currentShot and objects.world[currentShot]
  if not t then
    return
  end
  local x, y = t.x * UNIT, t.y * UNIT
  if not lastTrail or (x - lastTrail.x) ^ 2 + (y - lastTrail.y) ^ 2 > 900 then
    addToTrajectory(1, x, y)
    lastTrail = {x = x, y = y}
  end
end

-- Removes an object that broke or fell out: particles, a sound, points, and it is gone.
function destroyObject(name, t)
  local def = blockTable.definitions[t.definition or ""] or {}
  local x, y = (t.x or 0) * UNIT, (t.y or 0) * UNIT
  if def.particles then
    particles.addParticles(def.particles, def.particleCount or 10, x, y, (def.width or 2) * UNIT,
      (def.height or 2) * UNIT, getAngle(name), false, false)
  end
  if def.breakSound then
    playSound(def.breakSound, 3)
  end
  addScore(def.score or 0)
  removeObject(name)
  objects.world[name] = nil
  if t.kind == "crystal" then
    crystalsLeft = crystalsLeft - 1
  end
  levelStats.removed = levelStats.removed + 1
  stats.blocksDestroyed = addCount(stats.blocksDestroyed or 0, 1)
end

function addScore(points)
  scoreTable.blocks.score = addCount(scoreTable.blocks.score, points)
end

-- After every physics step the engine lists the blocks that broke in deadBlocks.
function removeBlocks()
  if next(deadBlocks) == nil then
    return
  end
  local names = {}
  for name, t in pairs(deadBlocks) do
    names[#names + 1] = name
  end
  table.sort(names)
  for _, name in ipairs(names) do
    local t = deadBlocks[name]
    deadBlocks[name] = nil
    if objects.world[name] then
      destroyObject(name, t)
    end
  end
end

-- Blocks hit each other (the engine has already taken the damage off and added points).
function blockCollision(a, b, impulse, damaged)
  local ta = objects.world[a]
  if impulse > 6 and ta then
    local sound = (blockTable.definitions[ta.definition or ""] or {}).hitSound
    if sound then
      playSound(sound, 1, math.min(1, impulse / 40))
    end
  end
  if damaged then
    hurt[a] = true
    hurt[b] = true
  end
end

-- The shot hit something: its damage and what the block took.
function keskCollision(shot, other, damage, dealt)
  local t = objects.world[other]
  if not t or t.kind == "shot" then
    return
  end
  if dealt > 0 then
    addScore(math.floor(dealt) * 10)
  end
  hurt[other] = true
  local def = blockTable.definitions[t.definition or ""] or {}
  if damage > 2 and def.hitSound then
    playSound(def.hitSound, 1, math.min(1, damage / 30))
  end
  local s = objects.world[shot]
  if s and not shotHit then
    shotHit = true
    addPuffToTrajectory(1, s.x * UNIT, s.y * UNIT)
    particles.addParticles("dust", 3, s.x * UNIT, s.y * UNIT, 16, 16, 0, false, false)
  end
end

-- Blocks that have lost half their strength show their cracked sprite.
-- The table is emptied in place, so that a frame makes no new table.
function showDamage()
  for name in pairs(hurt) do
    hurt[name] = nil
    local t = objects.world[name]
    if t and t.maxStrength and not t.cracked and type(t.strength) == "number" and t.strength < t.maxStrength / 2 then
      local def = blockTable.definitions[t.definition]
      if def.cracked then
        setSprite(name, def.cracked)
      end
      t.cracked = true
    end
  end
end

-- Objects that fell out of the level (the engine marks them frozen) break like hit ones; the shot ends.
function removeFallen()
  local fallen = {}
  for name, t in pairs(objects.world) do
    if t.frozen and t.kind ~= "shot" and t.kind ~= "launcher" and t.kind ~= "ground" then
      fallen[#fallen + 1] = name
    end
  end
  table.sort(fallen)
  for _, name in ipairs(fallen) do
    destroyObject(name, objects.world[name])
  end
end

function removeShot()
  local t = currentShot and objects.world[currentShot]
  if t then
    particles.addParticles("smoke", 6, t.x * UNIT, t.y * UNIT, 30, 30, 0, false, false)
    removeObject(currentShot)
    objects.world[currentShot] = nil
  end
  currentShot = nil
end

-- Falling leaves, sand or snow, as the level asks: `rate` particles a second over the view's width.
function emitLevelParticles(level, dt)
  for i, emitter in ipairs(level.levelParticles or {}) do
    emitterTime[i] = (emitterTime[i] or 0) + dt * emitter.rate
    while emitterTime[i] >= 1 do
      emitterTime[i] = emitterTime[i] - 1
      local width = 1920 / camera.scale
      particles.addLevelParticles(emitter.name, 1, camera.x + width / 2, camera.y - 10, width, 20, 0, false)
    end
  end
end

function drawWorld(level)
  drawBackgroundNative()
  drawLevelParticlesNative(1)
  drawGameNative()
  drawLevelParticlesNative(2)
  drawForegroundNative()
  screenState()
end
