// Sprites seen through a mask: positions already in clip space, the mask's coordinates in the first set and
// the sprite sheet's in the second.
uniform mat4 PROJTM;
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
attribute vec2 DT_TEX1;
varying vec2 v_mask;
varying vec2 v_sheet;

void main() {
  v_mask = DT_TEX0;
  v_sheet = DT_TEX1;
  gl_Position = PROJTM * vec4(DT_POSITION, 1.0);
}
