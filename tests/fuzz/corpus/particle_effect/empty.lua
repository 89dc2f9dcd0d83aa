emitters = {}
