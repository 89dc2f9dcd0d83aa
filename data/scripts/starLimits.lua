-- Points a level needs for one, two and three stars; read into starTable.
limits = {
  level1 = {1500, 3000, 4500},
  level2 = {2000, 4000, 6000},
  level3 = {2500, 5000, 7500},
}
