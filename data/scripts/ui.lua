-- The demo game's user interface: panels, buttons, texts, the pointer and the render state they need. The
-- game logic loads this file into the game table (its functions become fields of the game table); it runs
-- with the game table as its environment, so the standard libraries are reached through _G.

local _G = _G
local ipairs, tostring, type = _G.ipairs, _G.tostring, _G.type
local math = _G.math
local res = _G.res

TEXTS = "TEXTS_BASIC"
FONT = "FONT_BASIC"
TITLE_FONT = "FONT_TITLE"

-- The sprites of a panel and of a highlighted button (drawBoxNative looks up each field by name).
PANEL_BOX = {topLeft = "BOX_TL", topMiddle = "BOX_T", topRight = "BOX_TR", left = "BOX_L", center = "BOX_C",
  right = "BOX_R", bottomLeft = "BOX_BL", bottomMiddle = "BOX_B", bottomRight = "BOX_BR"}
HOVER_BOX = {topLeft = "HBOX_TL", topMiddle = "HBOX_T", topRight = "HBOX_TR", left = "HBOX_L", center = "HBOX_C",
  right = "HBOX_R", bottomLeft = "HBOX_BL", bottomMiddle = "HBOX_B", bottomRight = "HBOX_BR"}
-- A translucent dark fill for panels whose centre is a plain colour.
SHADE = {red = 0.12, green = 0.16, blue = 0.24, alpha = 0.88}
-- A dialog's panel: the same frame, opaque, with the opaque fill of its sprites' inside (30, 40, 60).
DIALOG_BOX = {topLeft = "DBOX_TL", topMiddle = "DBOX_T", topRight = "DBOX_TR", left = "DBOX_L", center = "DBOX_C",
  right = "DBOX_R", bottomLeft = "DBOX_BL", bottomMiddle = "DBOX_B", bottomRight = "DBOX_BR"}
DIALOG_FILL = {red = 30 / 255, green = 40 / 255, blue = 60 / 255, alpha = 1}

-- The 2D render state every screen-space drawing starts from: no translation, unit scale, no rotation,
-- pivot 0, opaque, full colour (the world's drawing leaves the state as its last sprite needed it).
function screenState()
  setRenderState(0, 0, 1, 1, 0, 0, 0, 1, 1)
end

-- Text items are tables the engine reads each time they are drawn; the game keeps one per place and only
-- changes its text, so a frame makes no new tables.
function textItem(textId, hanchor, vanchor, scale, font)
  return {visible = true, scaleX = scale or 1, scaleY = scale or 1, font = font or FONT, group = TEXTS,
    text = textId, hanchor = hanchor or "LEFT", vanchor = vanchor or "TOP", x = 0, y = 0}
end

-- Draws the item with its text id (a text of TEXTS_BASIC, or any other text, which stands for itself).
function drawText(item, textId, x, y)
  item.text = textId
  drawUITextNative(item, x, y)
end

-- A number drawn as text: ids the text set does not hold answer themselves.
function drawNumber(item, value, x, y)
  drawText(item, tostring(math.floor(value + 0.5)), x, y)
end

-- A panel's frame lies around the rectangle of the given centre and size, so what stands on the panel stays
-- inside that rectangle.
function drawPanel(x, y, width, height)
  drawBoxNative(PANEL_BOX, x, y, width, height, "HCENTER", "VCENTER", SHADE)
end

-- A dialog's panel covers what lies under it, so that nothing of the screen below reads through its texts.
function drawDialogPanel(x, y, width, height)
  drawBoxNative(DIALOG_BOX, x, y, width, height, "HCENTER", "VCENTER", DIALOG_FILL)
end

-- Dims everything drawn so far: what lies under a dialog.
function dimScreen()
  screenState()
  drawRect(0, 0, 0, 0.45, 0, 0, 1920, 1080, false)
end

-- Buttons: {text = id, x, y (centre), width, height, action = function, enabled = function or nil}.
-- A screen is a list of buttons with one default, which the OK key presses when the pointer is on none.
local buttonText = textItem("", "HCENTER", "VCENTER")

function makeButton(text, x, y, width, height, action)
  return {text = text, x = x, y = y, width = width, height = height, action = action}
end

function buttonUnderPointer(buttons)
  local x, y = cursor.x, cursor.y
  if not pointerPresent or type(x) ~= "number" or type(y) ~= "number" then
    return nil
  end
  for _, b in ipairs(buttons) do
    if (not b.hidden) and math.abs(x - b.x) <= b.width / 2 and math.abs(y - b.y) <= b.height / 2 then
      return b
    end
  end
  return nil
end

function drawButtons(buttons)
  local hovered = buttonUnderPointer(buttons)
  for _, b in ipairs(buttons) do
    if not b.hidden then
      screenState()
      drawBoxNative(b == hovered and HOVER_BOX or PANEL_BOX, b.x, b.y, b.width - 48, b.height - 48, "HCENTER",
        "VCENTER")
      screenState()
      drawText(buttonText, type(b.text) == "function" and b.text() or b.text, b.x, b.y + 2)
    end
  end
end

-- Presses the button under the pointer (pointer button or OK), or the default one (OK). Answers whether a
-- button was pressed.
function pressButtons(buttons, default)
  local hovered = buttonUnderPointer(buttons)
  local chosen = nil
  if keyPressed.LBUTTON and hovered then
    chosen = hovered
  elseif keyPressed.RETURN then
    chosen = hovered or default
  end
  if chosen then
    playSound("click", 0)
    chosen.action()
    return true
  end
  return false
end

-- The pointer, drawn last, only while the remote's pointer is in use.
function drawPointer()
  if pointerPresent and type(cursor.x) == "number" and type(cursor.y) == "number" then
    screenState()
    res.drawSprite("POINTER", cursor.x, cursor.y)
  end
end

-- Wrapped help text: clipText breaks the text into lines; each line draws itself when the engine finds it
-- on the screen.
local function drawLine(line, x, y, scaleX, scaleY)
  screenState()
  res.drawString(TEXTS, line.text, x + line.x, y + line.y, line.hanchor, line.vanchor)
end

function wrapText(textId, width)
  res.useFont(FONT)
  clipText(TEXTS, textId, width)
  local item = {visible = true, clipped = true, scaleX = 1, scaleY = 1, font = FONT, x = 0, y = 0, lines = {}}
  local height = res.getFontHeight() + 8
  for i, text in ipairs(clippedText.lines) do
    item.lines[i] = {x = 0, y = (i - 1) * height, hanchor = "HCENTER", vanchor = "TOP", group = TEXTS,
      text = text, draw = drawLine}
  end
  item.height = #clippedText.lines * height
  item.width = clippedText.widestLine
  return item
end

-- A short dark band behind a line of text that stands on the scenery.
function drawBand(x, y, width, height)
  drawRect(SHADE.red, SHADE.green, SHADE.blue, 0.55, x - width / 2, y - height / 2, x + width / 2,
    y + height / 2, false)
end
