-- Read into the game table itself at start-up: the levels in playing order (files under the level
-- directory, without ".lua"), the text id of each level's name, and the asset profiles the game loads.
levelList = {"level1", "level2", "level3"}
levelNames = {"LEVEL_NAME_1", "LEVEL_NAME_2", "LEVEL_NAME_3"}

-- Asset requirements for the asset-profile handler: one profile, "game", with the sheet and the composite
-- sprites (under images/<profile>/).
assetProfile = "hd"
assetRequirements = {
  game = {sheets = {"game"}, compos = {"game_compo"}},
}
