-- Star limits of the application test game: read into `starTable`.
limits = {100, 200, 300}
