-- The application test game. It runs with the game table as its environment and notes what it sees at each
-- step of the start-up in `startup` (the tests read it back), and in its frames either reports the input
-- tables or draws the shapes whose pixels the tests check. The scenario comes from the environment variable
-- APPGAME_SCENARIO: "input" (the default), "draw", or "quiet" (nothing printed); or a script that never ends
-- where the engine runs it ("loop in text", "loop in update", "loop in calculatePlaytime") or that grows
-- without end in its third frame ("grow in update"); or a teardown that fails: "fail in calculatePlaytime",
-- "settings not a table" (what the teardown saves is no table), "big scores" (calculatePlaytime saves some
-- 100 kB of scores, as the demo saves its scores there). Each notes its name in `settings.scenario`.

local print = _G.print
local scenario = _G.os.getenv("APPGAME_SCENARIO") or "input"
_G.io.stdout:setvbuf("line")

startup = {}
local function note(text)
  startup[#startup + 1] = text
end

local function count(t)
  local n = 0
  for _ in _G.pairs(t) do
    n = n + 1
  end
  return n
end

local function countTrue(t)
  local n = 0
  for _, v in _G.pairs(t) do
    if v then
      n = n + 1
    end
  end
  return n
end

-- What the application published before it compiled this file.
note("gamelogic starTable=" .. _G.tostring(starTable and starTable.limits and starTable.limits[3]))
note("gamelogic loadlist=" .. _G.tostring(loadlistMarker))
note("gamelogic scriptPath=" .. _G.tostring(scriptPath) .. " imagePath=" .. _G.tostring(imagePath)
  .. " fontPath=" .. _G.tostring(fontPath) .. " audioPath=" .. _G.tostring(audioPath)
  .. " localizationPath=" .. _G.tostring(localizationPath) .. " levelPath=" .. _G.tostring(levelPath)
  .. " deviceModel=" .. _G.tostring(deviceModel))
note("gamelogic versions=" .. _G.tostring(isLiteVersion) .. "," .. _G.tostring(isHDVersion) .. ","
  .. _G.tostring(isBetaVersion))
note("gamelogic keys=" .. count(keyPressed) .. "," .. count(keyReleased) .. "," .. count(keyHold))
note("gamelogic blockTable=" .. _G.type(blockTable))

function updateValues()
  note("updateValues")
end

function createStartUpAssets()
  note("createStartUpAssets blockTable=" .. _G.tostring(blockTable and blockTable.wood and blockTable.wood.strength))
  note("createStartUpAssets keys=" .. count(keyPressed) .. "," .. count(keyReleased) .. "," .. count(keyHold)
    .. " true=" .. countTrue(keyPressed) + countTrue(keyReleased) + countTrue(keyHold)
    .. " NONE=" .. _G.tostring(keyPressed.NONE) .. " KEY_ZOOM=" .. _G.tostring(keyHold.KEY_ZOOM)
    .. " 0=" .. _G.tostring(keyReleased["0"]))
  _G.res.createAudioOutput(2, 16, 44100)
end

function gameResumed()
  note("gameResumed")
end

function gamePaused()
  note("gamePaused")
end

controlsPresent = {}
function setControlsPresent(present)
  controlsPresent[#controlsPresent + 1] = present
end

softQuits = 0
function softQuit()
  softQuits = softQuits + 1
end

function calculatePlaytime()
  if scenario == "loop in calculatePlaytime" then
    while true do
    end
  elseif scenario == "fail in calculatePlaytime" then
    _G.error("the clock broke")
  elseif scenario == "settings not a table" then
    settings = "gone"
  elseif scenario == "big scores" then
    highscores.names = _G.string.rep("x", 100000)
    saveLuaFile("highscores.lua", "highscores", true)
  end
end

local function names(t)
  local list = {}
  for k, v in _G.pairs(t) do
    if v then
      list[#list + 1] = k
    end
  end
  _G.table.sort(list)
  return _G.table.concat(list, ",")
end

local function reportInput()
  print(_G.string.format("GAME: frame %d pressed=%s released=%s held=%s x=%s y=%s xwin=%s ywin=%s xmotion=%s xtrail=%s",
    frame, names(keyPressed), names(keyReleased), names(keyHold), _G.tostring(cursor.x), _G.tostring(cursor.y),
    _G.tostring(cursor.xwin), _G.tostring(cursor.ywin), _G.tostring(cursor.xmotion), _G.tostring(cursor.xtrail)))
end

-- The drawing the pixel tests check: background (300, -5, 127.9) gives (255, 0, 127); an opaque red
-- rectangle 20 x 10 at (10, 10); a green line of width 3 from (100, 100) to (300, 100); a blue outline of
-- (400, 400)-(500, 500); a translated rectangle inside a pushed render state.
local function drawShapes()
  setBGColor(300, -5, 127.9)
  drawRect(1, 0, 0, 1, 10, 10, 30, 20, false)
  drawLine2D(100, 100, 300, 100, 3, 0, 255, 0, 255)
  drawRectLines(400, 400, 500, 500, 1, 0, 0, 255, 255)
  pushRenderState()
  setRenderState(600, 0)
  drawRect(1, 1, 1, 1, 0, 600, 40, 640, true)
  popRenderState()
  drawRect(0, 0, 0, 1, 0, 700, 40, 740, true)
  if frame == 2 then
    captureScreen("capture.png")
  end
end

frame = 0
function update()
  frame = frame + 1
  if frame == 1 and scenario ~= "quiet" then
    for _, line in _G.ipairs(startup) do
      print("GAME: startup " .. line)
    end
  end
  if scenario == "input" then
    reportInput()
  elseif scenario == "draw" then
    drawShapes()
  end
  if frameHook then
    frameHook()
  end
  if frame == 3 and scenario == "loop in update" then
    while true do
    end
  elseif frame == 3 and scenario == "grow in update" then
    hog = { "x" }
    while true do
      hog[#hog + 1] = hog[#hog] .. hog[#hog]
    end
  end
end

settings.scenario = scenario
if scenario == "loop in text" then
  while true do
  end
end
