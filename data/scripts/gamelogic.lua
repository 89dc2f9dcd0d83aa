-- The demo game: throw a ball at towers of blocks and break every crystal in them. Three levels, each with
-- its own scenery; points for damage and for what breaks; stars, best scores and settings kept between runs.
--
-- This file runs with the game table as its environment (the engine's functions and fields are globals
-- here; the standard libraries are reached through _G). It loads its two helpers, ui.lua and world.lua,
-- into the same table. The screens: "title", "settings", "play" (aiming, then the shot's flight), "pause",
-- "results", and "unplayable" (over the title: a level that did not load); a quit question can stand over any
-- of them.
--
-- Controls: the remote's pointer aims and chooses; OK (Enter) launches or presses the button under the
-- pointer (else the screen's first button); the pointer's button does the same on a button; Return pauses
-- (and goes back); Exit asks whether to quit.

local _G = _G
local pairs, ipairs, next, type, tostring, tonumber = _G.pairs, _G.ipairs, _G.next, _G.type, _G.tostring,
  _G.tonumber
local math, string = _G.math, _G.string
local res, particles = _G.res, _G.particles

loadLuaFile(scriptPath .. "/ui.lua", "")
loadLuaFile(scriptPath .. "/world.lua", "")

-- Menu particles are drawn at their own size.
g_menu_particle_scale = 1

SOUNDS = {"launch", "hit_wood", "hit_stone", "hit_glass", "break_wood", "break_stone", "break_glass", "crystal",
  "click", "win", "fail", "wood_rolling", "rock_rolling", "light_rolling"}
LOCALES = {"en_EN", "de_DE"}
-- The stars a level earns at most (each level has as many star limits).
STARS = 3

screen = "title"
pointerPresent = true
playtime = 0
frame = 0
hurt = {}
emitterTime = {}
shotNumber = 0
audioReady = false
scoreTable = {blocks = {score = 0}}
levelStats = {removed = 0, shots = 0}

-- Saved values ------------------------------------------------------------------------------------------

-- A save may hold whatever a Lua text can, so every value the game reads from one is checked by type and range
-- before it is used. A missing value takes its default; one that fails its check takes it too, with a warning
-- that names the entry, and the game goes on (the next save writes the default back).

-- A number that is not NaN and not infinite.
local function isNumber(x)
  return type(x) == "number" and x == x and x > -math.huge and x < math.huge
end

-- A whole number from low up to high (up to any size when high is nil).
local function isWhole(x, low, high)
  return isNumber(x) and math.floor(x) == x and x >= low and (high == nil or x <= high)
end

-- Counts and scores stay below 2^24: up to there every whole number is exact in the interpreter's
-- single-precision numbers, beyond it adding 1 changes nothing and sums lose their last digits. A saved count
-- or score above the top fails its check; one that reaches it stays there, and a sum stops at it.
MAX_COUNT = 16777215

local function isCount(x)
  return isWhole(x, 0, MAX_COUNT)
end

-- The sum of two counts or scores, stopped at MAX_COUNT (a sum of two whole numbers up to the top is
-- exact below 2^24 and rounds to 2^24 or more above it, so the comparison holds).
function addCount(count, amount)
  return math.min(count + amount, MAX_COUNT)
end

local A_COUNT = string.format("a count from 0 to %d", MAX_COUNT)
local A_SCORE = string.format("a score from 0 to %d", MAX_COUNT)

local function isTable(x)
  return type(x) == "table"
end

-- A value as a warning shows it, on one line: a string quoted with its control characters escaped and cut
-- after 40 characters, a table as such, a number in the fewest digits that read back as it (tostring's six
-- would show 16777216 as 1.67772e+07).
local function shown(value)
  local kind = type(value)
  if kind == "string" then
    local text = string.gsub(string.sub(value, 1, 40), '[%c"\\]', function(c)
      return (c == '"' or c == "\\") and "\\" .. c or string.format("\\%03d", string.byte(c))
    end)
    return '"' .. text .. '"' .. (#value > 40 and "..." or "")
  elseif kind == "table" then
    return next(value) == nil and "an empty table" or "a table"
  elseif kind == "number" and value ~= value then
    return "nan"
  elseif kind == "number" then
    for digits = 6, 9 do
      local text = string.format("%." .. digits .. "g", value)
      if tonumber(text) == value then
        return text
      end
    end
  end
  return tostring(value)
end

-- The name of the entry key of the table named parent, as a Lua text would write it.
local function entryName(parent, key)
  if type(key) == "string" and string.find(key, "^[%a_][%w_]*$") then
    return parent .. "." .. key
  end
  return parent .. "[" .. shown(key) .. "]"
end

-- The entry key of the table t (named parent) after its check: kept when valid(value) holds, else the default
-- (a missing entry takes it quietly, a failing one with a warning saying what the entry should hold).
local function checked(t, parent, key, valid, what, default)
  local value = t[key]
  if value ~= nil and not valid(value) then
    _G.print(string.format("WARN: %s holds %s, which is not %s; it is %s", entryName(parent, key), shown(value),
      what, default == nil and "removed" or shown(default)))
    value = nil
  end
  if value == nil then
    value = default
    t[key] = value
  end
  return value
end

-- Called once the game logic has run: the saved settings and scores are checked and get their defaults. A nil
-- default leaves the entry missing: the readers of the counts and the total count from 0, and without a saved
-- language the start-up's stays. A level's entry takes the best score and stars of one just made.
function updateValues()
  checked(settings, "settings", "volume", function(x)
    return isNumber(x) and x >= 0 and x <= 1
  end, "a volume from 0 to 1", 1)
  checked(settings, "settings", "audioEnabled", function(x)
    return type(x) == "boolean"
  end, "true or false", true)
  checked(settings, "settings", "level", function(x)
    return isWhole(x, 1, #levelList)
  end, string.format("a level from 1 to %d", #levelList), 1)
  settings.runs = addCount(checked(settings, "settings", "runs", isCount, A_COUNT, 0), 1)
  checked(settings, "settings", "playtime", function(x)
    return isNumber(x) and x >= 0
  end, "a playing time", 0)
  checked(settings, "settings", "locale", function(x)
    for _, code in ipairs(LOCALES) do
      if x == code then
        return true
      end
    end
    return false
  end, "a language of the game", nil)

  local levels = checked(highscores, "highscores", "levels", isTable, "a table of levels' scores", {})
  for name in pairs(levels) do
    local entry = checked(levels, "highscores.levels", name, isTable, "a level's scores", nil)
    if entry then
      local parent = entryName("highscores.levels", name)
      checked(entry, parent, "best", isCount, A_SCORE, 0)
      checked(entry, parent, "stars", function(x)
        return isWhole(x, 0, STARS)
      end, string.format("a number of stars from 0 to %d", STARS), 0)
      checked(entry, parent, "removed", isCount, A_COUNT, nil)
    end
  end
  checked(highscores, "highscores", "total", isCount, A_SCORE, nil)
  stats = checked(highscores, "highscores", "stats", isTable, "a table of counts", {})
  checked(stats, "highscores.stats", "shotsFired", isCount, A_COUNT, nil)
  checked(stats, "highscores.stats", "blocksDestroyed", isCount, A_COUNT, nil)
end

-- Loaded before the first frame: the sheets (through the asset-profile handler), fonts, texts and sounds.
function createStartUpAssets()
  -- The particle systems; every level load reads them again.
  loadLuaFile(scriptPath .. "/particles.lua", "particleTable")
  createDynamicHandler("assets")
  assets.setselector(function(name)
    return assetProfile
  end)
  assets.addreq(assetRequirements)
  assets.load("game")
  res.createBitmapFont(fontPath .. "/FONT_BASIC.dat")
  res.createBitmapFont(fontPath .. "/FONT_TITLE.dat")
  res.useFont(FONT)
  res.createTextGroupSet(localizationPath .. "/TEXTS_BASIC.dat")

  res.createAudioOutput(2, 16, 22050)
  for _, name in ipairs(SOUNDS) do
    res.createAudio(audioPath .. "/" .. name .. ".wav", name, false)
  end
  applyVolume()
  if settings.audioEnabled then
    res.startAudioOutput()
    audioReady = true
  end
end

-- The master volume of the output is not available on this platform; the game sets every track's volume.
function applyVolume()
  for track = 0, 3 do
    res.setTrackVolume(settings.volume, track)
  end
end

function setSound(on)
  settings.audioEnabled = on
  if on then
    res.startAudioOutput()
  else
    res.stopAllAudio()
    res.stopAudioOutput()
  end
  audioReady = on
end

-- The start-up chose the TV's language; a language chosen in the settings wins.
function applyLocale(locale)
  for _, code in ipairs(LOCALES) do
    if code == locale then
      res.loadLocale(TEXTS, code)
      res.useLocale(code)
      settings.locale = code
    end
  end
  helpText = wrapText("HELP_TEXT", 900)
end

function gameResumed()
end

function gamePaused()
  if screen == "play" then
    pauseGame()
  end
end

function setControlsPresent(present)
  pointerPresent = present
end

-- The remote's Exit key.
function softQuit()
  if screen ~= "quit" then
    askQuit()
  end
end

-- Called when the game ends: the time played, and the running level's points as a best score if they are.
function calculatePlaytime()
  settings.playtime = settings.playtime + playtime
  playtime = 0
  if currentLevel and overRunningLevel(screen) then
    recordScore(false)
  end
  saveLuaFile("highscores.lua", "highscores", true)
end

-- Title screen -----------------------------------------------------------------------------------------

local titleItem = textItem("VELMORA", "HCENTER", "VCENTER", 1, TITLE_FONT)
local subtitleItem = textItem("TITLE_SUBTITLE", "HCENTER", "VCENTER")
local smallItem = textItem("", "LEFT", "VCENTER", 0.8)
local smallRight = textItem("", "RIGHT", "VCENTER", 0.8)
local headingItem = textItem("", "HCENTER", "VCENTER", 1.2)

titleButtons = {
  makeButton("MENU_PLAY", 960, 560, 420, 88, function()
    startLevel(math.min(settings.level, #levelList))
  end),
  makeButton("MENU_SETTINGS", 960, 660, 420, 88, function()
    openSettings("title")
  end),
  makeButton("MENU_QUIT", 960, 760, 420, 88, function()
    askQuit()
  end),
}

function showTitle()
  setPhysicsEnabled(false)
  clearParticles()
  setCamera(0, -900, 1)
  setTheme("meadow")
  screen = "title"
end

function updateTitle(dt)
  if frame % 6 == 0 then
    particles.addParticles("sparkle", 1, 900, 330, 640, 60, 0, false, true)
  end
  if keyPressed.KEY_BACK then
    askQuit()
    return
  end
  pressButtons(titleButtons, titleButtons[1])
end

function drawTitle()
  drawBackgroundNative()
  drawForegroundNative()
  screenState()
  drawPanel(900, 340, 700, 200)
  screenState()
  drawMenuParticlesInAdvance()
  screenState()
  drawText(titleItem, "VELMORA", 900, 310)
  drawText(subtitleItem, "TITLE_SUBTITLE", 900, 395)
  drawButtons(titleButtons)
  -- Best scores and the help text.
  screenState()
  drawPanel(1640, 340, 440, 200)
  screenState()
  drawText(headingItem, "HIGHSCORES", 1640, 270)
  for i, level in ipairs(levelList) do
    local y = 300 + i * 44
    drawText(smallItem, levelNames[i], 1430, y)
    local best = highscores.levels[level] and highscores.levels[level].best or 0
    drawNumber(smallRight, best, 1850, y)
  end
  screenState()
  drawPanel(960, 960, 980, helpText.height)
  screenState()
  drawUITextNative(helpText, 960, 960 - helpText.height / 2 + 4)
end

-- Settings, on the title screen or in the pause ------------------------------------------------------

local settingsFrom = "title"
local valueItem = textItem("", "HCENTER", "VCENTER")
local labelItem = textItem("", "LEFT", "VCENTER")

local function changeVolume(step)
  settings.volume = math.max(0, math.min(1, math.floor((settings.volume + step) * 10 + 0.5) / 10))
  applyVolume()
  playSound("click", 0)
end

settingsButtons = {
  makeButton("BUTTON_BACK", 960, 780, 420, 88, function()
    closeSettings()
  end),
  makeButton("-", 1010, 430, 88, 88, function()
    changeVolume(-0.1)
  end),
  makeButton("+", 1290, 430, 88, 88, function()
    changeVolume(0.1)
  end),
  makeButton(function()
    return settings.audioEnabled and "SOUND_ON" or "SOUND_OFF"
  end, 1150, 540, 368, 88, function()
    setSound(not settings.audioEnabled)
  end),
  makeButton("LANGUAGE_NAME", 1150, 650, 368, 88, function()
    local current = res.getLocale()
    applyLocale(current == LOCALES[1] and LOCALES[2] or LOCALES[1])
  end),
}

function openSettings(from)
  settingsFrom = from
  screen = "settings"
end

function closeSettings()
  saveLuaFile("settings.lua", "settings", true)
  screen = settingsFrom
end

function updateSettings(dt)
  if keyPressed.KEY_BACK then
    closeSettings()
    return
  end
  pressButtons(settingsButtons, settingsButtons[1])
end

function drawSettings()
  dimScreen()
  screenState()
  drawDialogPanel(960, 585, 760, 530)
  screenState()
  drawText(headingItem, "MENU_SETTINGS", 960, 360)
  drawText(labelItem, "LABEL_VOLUME", 620, 430)
  drawText(valueItem, string.format("%d%%", math.floor(settings.volume * 100 + 0.5)), 1150, 430)
  drawText(labelItem, "LABEL_SOUND", 620, 540)
  drawText(labelItem, "LABEL_LANGUAGE", 620, 650)
  drawButtons(settingsButtons)
end

-- Playing a level ---------------------------------------------------------------------------------------

local hudLabel = textItem("", "LEFT", "VCENTER", 0.8)
local hudValue = textItem("", "RIGHT", "VCENTER")
local hudName = textItem("", "LEFT", "VCENTER")
local pauseButton = {x = 1860, y = 60, width = 64, height = 64}

function startLevel(index)
  currentLevel = index
  -- Fresh script tables for the level; loadLevel binds the engine to these.
  objects.world = {}
  objects.joints = {}
  deadBlocks = {}
  scoreTable = {blocks = {score = 0}}
  hurt = {}
  emitterTime = {}
  levelStats = {removed = 0, shots = 0}
  currentShot = nil
  -- A level that does not load leaves loadedObjects as it was (the engine logs why), and the world empty.
  loadedObjects = nil
  loadLevel(levelPath .. "/" .. levelList[index])
  level = loadedObjects
  if type(level) ~= "table" or level.filename ~= levelList[index] .. ".lua" then
    showUnplayable(index)
    return
  end
  crystalsLeft = buildLevel(level)
  shotsLeft = level.counts.shots
  turnTime = 0
  phase = "aim"
  screen = "play"
  setPhysicsEnabled(true)
  _G.print(string.format("demo: level %d (%s), %d crystals, %d shots", index, levelList[index], crystalsLeft,
    shotsLeft))
end

function pauseGame()
  setPhysicsEnabled(false)
  screen = "pause"
end

function resumeGame()
  setPhysicsEnabled(true)
  screen = "play"
end

local function pointerOn(b)
  return pointerPresent and type(cursor.x) == "number" and math.abs(cursor.x - b.x) <= b.width / 2
    and math.abs(cursor.y - b.y) <= b.height / 2
end

function updatePlay(dt)
  emitLevelParticles(level, dt)
  turnJoints()
  showDamage()
  removeFallen()
  if keyPressed.KEY_BACK or (keyPressed.LBUTTON and pointerOn(pauseButton)) then
    pauseGame()
    return
  end
  if phase == "aim" then
    if (keyPressed.RETURN or keyPressed.LBUTTON) and type(cursor.x) == "number" then
      fire(aimVelocity(cursor.x, cursor.y))
      shotsLeft = shotsLeft - 1
      phase = "flight"
      turnTime = 0
    end
  else
    traceShot()
    turnTime = turnTime + dt
    local shot = currentShot and objects.world[currentShot]
    local settled = turnTime > 1.5 and not hasMovingObjects
    if (shot and shot.frozen) or settled or turnTime > 7 then
      removeShot()
      endTurn()
    end
  end
end

function endTurn()
  if crystalsLeft <= 0 then
    finishLevel(true)
  elseif shotsLeft <= 0 then
    finishLevel(false)
  else
    phase = "aim"
  end
end

function drawHud()
  screenState()
  drawPanel(250, 70, 420, 60)
  screenState()
  drawText(hudName, levelNames[currentLevel], 52, 50)
  drawText(hudLabel, "LABEL_SCORE", 52, 95)
  drawNumber(hudValue, scoreTable.blocks.score, 450, 95)
  drawPanel(1560, 70, 420, 60)
  screenState()
  for i = 1, shotsLeft do
    res.drawSprite("BALL", 1330 + i * 36, 52)
  end
  for i = 1, crystalsLeft do
    res.drawCompoSprite("CRYSTAL", 1330 + i * 40, 98)
  end
  res.drawSprite("PAUSE", pauseButton.x, pauseButton.y)
end

function drawPlay()
  drawWorld(level)
  if phase == "aim" and type(cursor.x) == "number" then
    drawAim(aimVelocity(cursor.x, cursor.y))
  end
  drawHud()
end

-- Pause -------------------------------------------------------------------------------------------------

pauseButtons = {
  makeButton("BUTTON_RESUME", 960, 420, 420, 88, function()
    resumeGame()
  end),
  makeButton("MENU_SETTINGS", 960, 524, 420, 88, function()
    openSettings("pause")
  end),
  makeButton("BUTTON_RETRY", 960, 628, 420, 88, function()
    startLevel(currentLevel)
  end),
  makeButton("BUTTON_MENU", 960, 732, 420, 88, function()
    showTitle()
  end),
}

function updatePause(dt)
  if keyPressed.KEY_BACK then
    resumeGame()
    return
  end
  pressButtons(pauseButtons, pauseButtons[1])
end

-- The level behind the pause menu and the settings opened from it, greyed.
function drawPausedWorld()
  setSaturation(0.25)
  drawWorld(level)
  drawHud()
end

function drawPause()
  drawPausedWorld()
  dimScreen()
  screenState()
  drawDialogPanel(960, 535, 520, 530)
  screenState()
  drawText(headingItem, "PAUSED", 960, 330)
  drawButtons(pauseButtons)
end

-- Results -----------------------------------------------------------------------------------------------

local resultScore = textItem("", "HCENTER", "VCENTER", 1, TITLE_FONT)
local resultBest = textItem("", "HCENTER", "VCENTER", 0.9)
resultButtons = {
  makeButton("BUTTON_NEXT", 960, 700, 420, 88, function()
    startLevel(currentLevel + 1)
  end),
  makeButton("BUTTON_RETRY", 960, 804, 420, 88, function()
    startLevel(currentLevel)
  end),
  makeButton("BUTTON_MENU", 960, 908, 420, 88, function()
    showTitle()
  end),
}

-- Keeps the level's points as its best score when they are, with the stars they earn; saves the scores.
function recordScore(save)
  local name = levelList[currentLevel]
  local score = scoreTable.blocks.score
  local limits = starTable.limits[name] or {}
  local stars = 0
  for i, limit in ipairs(limits) do
    if score >= limit then
      stars = i
    end
  end
  local entry = highscores.levels[name] or {best = 0, stars = 0}
  entry.best = math.max(entry.best, score)
  entry.stars = math.max(entry.stars, stars)
  entry.removed = math.max(entry.removed or 0, levelStats.removed)
  highscores.levels[name] = entry
  local total = 0
  for _, e in pairs(highscores.levels) do
    total = addCount(total, e.best)
  end
  highscores.total = total
  highscores.lastGame = {level = name, score = score, removed = levelStats.removed, shots = levelStats.shots}
  if save then
    saveLuaFile("highscores.lua", "highscores", true)
  end
  return stars
end

function finishLevel(cleared)
  setPhysicsEnabled(false)
  cleared = cleared and true or false
  if cleared then
    -- Shots left over are worth points.
    addScore(shotsLeft * 1000)
    settings.level = math.max(settings.level, math.min(currentLevel + 1, #levelList))
  end
  resultCleared = cleared
  resultStars = recordScore(true)
  saveLuaFile("settings.lua", "settings", true)
  resultButtons[1].hidden = not cleared or currentLevel >= #levelList
  playSound(cleared and "win" or "fail", 0)
  screen = "results"
  _G.print(string.format("demo: level %d %s with %d points", currentLevel, cleared and "cleared" or "failed",
    scoreTable.blocks.score))
end

function updateResults(dt)
  if keyPressed.KEY_BACK then
    showTitle()
    return
  end
  local default = resultButtons[1].hidden and resultButtons[2] or resultButtons[1]
  pressButtons(resultButtons, default)
end

function drawResults()
  drawWorld(level)
  screenState()
  drawDialogPanel(960, 640, 640, 660)
  screenState()
  local heading = not resultCleared and "RESULT_FAILED"
    or (currentLevel >= #levelList and "RESULT_ALL_DONE" or "RESULT_CLEARED")
  drawText(headingItem, heading, 960, 350)
  -- A text leaves the render state scaled as its item is; the stars are drawn at their own size.
  screenState()
  for i = 1, STARS do
    res.drawSprite(i <= resultStars and "STAR_FULL" or "STAR_EMPTY", 960 + (i - 2) * 96, 440)
  end
  drawNumber(resultScore, scoreTable.blocks.score, 960, 540)
  local best = highscores.levels[levelList[currentLevel]].best
  drawText(hudLabel, "LABEL_BEST", 800, 610)
  drawNumber(resultBest, best, 1080, 610)
  drawButtons(resultButtons)
end

-- A level that cannot be played --------------------------------------------------------------------------

local unplayableLevel = 1
unplayableButtons = {
  makeButton("BUTTON_BACK", 960, 630, 420, 88, function()
    screen = "title"
  end),
}

-- The level did not load: the title comes back with a notice over it, and the game goes on.
function showUnplayable(index)
  currentLevel = nil
  level = nil
  showTitle()
  unplayableLevel = index
  screen = "unplayable"
  _G.print(string.format("demo: level %d (%s) cannot be played", index, levelList[index]))
end

function updateUnplayable(dt)
  if keyPressed.KEY_BACK then
    screen = "title"
    return
  end
  pressButtons(unplayableButtons, unplayableButtons[1])
end

local messageItem = textItem("", "HCENTER", "VCENTER")

function drawUnplayable()
  drawTitle()
  dimScreen()
  screenState()
  drawDialogPanel(960, 540, 800, 300)
  screenState()
  drawText(headingItem, levelNames[unplayableLevel], 960, 440)
  drawText(messageItem, "LEVEL_UNPLAYABLE", 960, 520)
  drawButtons(unplayableButtons)
end

-- Quit question -----------------------------------------------------------------------------------------

local quitFrom = "title"
local quitPhysics = false
quitButtons = {
  makeButton("BUTTON_NO", 1080, 600, 220, 88, function()
    closeQuit()
  end),
  makeButton("BUTTON_YES", 840, 600, 220, 88, function()
    requestExit()
  end),
}

function askQuit()
  quitFrom = screen
  quitPhysics = isPhysicsEnabled()
  setPhysicsEnabled(false)
  screen = "quit"
end

function closeQuit()
  screen = quitFrom
  setPhysicsEnabled(quitPhysics)
end

function updateQuit(dt)
  if keyPressed.KEY_BACK then
    closeQuit()
    return
  end
  pressButtons(quitButtons, quitButtons[1])
end

function drawQuit()
  drawScreen(quitFrom)
  dimScreen()
  screenState()
  drawDialogPanel(960, 550, 560, 240)
  screenState()
  drawText(headingItem, "QUIT_QUESTION", 960, 480)
  drawButtons(quitButtons)
end

-- Whether the screen shows the paused level, greyed, behind it: the pause, the settings opened from it, and
-- the quit question over either.
function overPausedLevel(name)
  if name == "pause" then
    return true
  elseif name == "settings" then
    return settingsFrom == "pause"
  elseif name == "quit" then
    return overPausedLevel(quitFrom)
  end
  return false
end

-- Whether the screen sits over a level that is still being played: the level itself, the screens over the
-- paused level, and the quit question over the level.
function overRunningLevel(name)
  return name == "play" or overPausedLevel(name) or (name == "quit" and quitFrom == "play")
end

-- Benchmark scene (bench/demo) ------------------------------------------------------------------------

-- The first level's scenery with n wooden boxes standing on the ground in columns of at most ten, half a unit
-- apart, from x = -100 on (a thousand reach x = 150), all seen at once; the frames draw the world and the HUD
-- as in play. Beyond the level's ground (x = 248) the floor goes on in more ground blocks, and beyond a
-- thousand boxes the view widens to take in every column. benchmarkDrawing false leaves the drawing out.
benchmarkDrawing = true

function benchmarkScene(n)
  startLevel(1)
  for name, t in pairs(objects.world) do
    if t.kind ~= "ground" and t.kind ~= "launcher" then
      removeObject(name)
      objects.world[name] = nil
    end
  end
  for _, name in ipairs({"weldLeft", "weldRight"}) do
    objects.joints[name] = nil
  end
  level.levelParticles = {}
  crystalsLeft = 0
  -- Columns low enough, and far enough apart, to come to rest and sleep each on its own.
  local columns = math.max(1, math.ceil(n / 10))
  local right = -100 + (columns - 1) * 2.5 + 1
  local ground = blockTable.definitions.ground
  local groundRight = 48 + ground.width / 2
  local extra = 0
  while groundRight < right + 2 do
    extra = extra + 1
    createObject("benchGround" .. extra, "ground", groundRight + ground.width / 2, 2, 0)
    groundRight = groundRight + ground.width
  end
  for i = 0, n - 1 do
    local column, row = i % columns, math.floor(i / columns)
    createObject("box" .. i, "wood_box", -100 + column * 2.5, -1 - row * 2, 0)
  end
  local scale = math.min(0.38, 1920 / ((right + 101) * UNIT))
  setCamera(-2020, -2630 * 0.38 / scale, scale)
  screen = "bench"
end

function drawBench()
  if benchmarkDrawing then
    drawWorld(level)
    drawHud()
  end
end

-- The frame ---------------------------------------------------------------------------------------------

local updaters = {title = updateTitle, settings = updateSettings, play = updatePlay, pause = updatePause,
  results = updateResults, unplayable = updateUnplayable, quit = updateQuit, bench = showDamage}
local drawers = {title = drawTitle, play = drawPlay, pause = drawPause, results = drawResults,
  unplayable = drawUnplayable, quit = drawQuit, bench = drawBench}

function drawScreen(name)
  if name == "settings" then
    -- Over the title, or over the paused level without the pause menu.
    if settingsFrom == "pause" then
      drawPausedWorld()
    else
      drawScreen(settingsFrom)
    end
    drawSettings()
  else
    drawers[name]()
  end
end

local function start()
  if type(settings.locale) == "string" then
    applyLocale(settings.locale)
  else
    applyLocale(res.getLocale())
  end
  showTitle()
  _G.print(string.format("demo: run %d, volume %.1f, sound %s, language %s, level %d, best total %d",
    settings.runs, settings.volume, tostring(settings.audioEnabled), res.getLocale(), settings.level,
    highscores.total or 0))
end

function update(dt)
  frame = frame + 1
  if frame == 1 then
    start()
  end
  playtime = playtime + dt
  updaters[screen](dt)
  drawScreen(screen)
  drawPointer()
  -- The next frame is cleared to the background colour under this saturation.
  setSaturation(overPausedLevel(screen) and 0.25 or 1)
end
