-- A game logic that does not compile: the start-up must stop with a message naming the file.
function update(
