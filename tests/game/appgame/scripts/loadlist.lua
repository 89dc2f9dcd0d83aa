-- Read into the game table itself: its fields become fields of the game table.
loadlistMarker = "loaded into the game table"
