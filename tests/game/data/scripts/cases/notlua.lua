-- Does not compile: one end too many.
function updateValues() end end
