-- Star limits of the test game's levels.
levels = { ["1-1"] = { 1000, 2000, 3000 }, ["1-2"] = { 1500, 2500, 4000 } }
count = 2
