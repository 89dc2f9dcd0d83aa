-- Block data of the application test game: read into `blockTable`.
wood = {strength = 10, defence = 1}
