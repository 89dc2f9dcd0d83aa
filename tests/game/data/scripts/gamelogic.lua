-- The test game's logic: it runs with the game table as its environment and notes every call the game
-- object makes into it, so that the tests can read the order back from `calls`.
calls = {}
local function note(name)
  calls[#calls + 1] = name
end

logicVersion = "test 1"

function updateValues()
  note("updateValues")
  valuesUpdated = true
end

function createStartUpAssets()
  note("createStartUpAssets")
  if wantAudio then
    _G.res.createAudioOutput(2, 16, 44100)
  end
end

function gameResumed()
  note("gameResumed")
end

function gamePaused()
  note("gamePaused")
end

function calculatePlaytime()
  note("calculatePlaytime")
  settings.playtime = (settings.playtime or 0) + 1
end
