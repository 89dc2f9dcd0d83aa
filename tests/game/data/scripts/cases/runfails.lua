-- Compiles, then fails as it runs.
local x = nil + 1
