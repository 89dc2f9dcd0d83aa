-- Runs, but has no updateValues.
x = 1
