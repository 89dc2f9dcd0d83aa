// Particle quads of the scene graph. Positions arrive already projected: x, y and z after the division by w,
// and 1/w, so PROJTM is the identity and the division is undone here for the clipper. Vertex colours arrive
// with their bytes in blue, green, red, alpha order.
uniform mat4 PROJTM;
attribute vec4 DT_POSITION;
attribute vec4 DT_DIFFUSE;
attribute vec2 DT_TEX0;
varying vec4 v_color;
varying vec2 v_uv;

void main() {
  v_color = DT_DIFFUSE.zyxw;
  v_uv = DT_TEX0;
  gl_Position = PROJTM * (vec4(DT_POSITION.xyz, 1.0) / DT_POSITION.w);
}
