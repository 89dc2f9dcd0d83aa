-- An object file: its globals become the object's fields; gamelua is the game table.
kind = "helper"
function describe() return kind .. " of " .. gamelua.owner end
