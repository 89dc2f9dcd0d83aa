-- Runs, but its updateValues fails.
function updateValues() _G.error("no values") end
