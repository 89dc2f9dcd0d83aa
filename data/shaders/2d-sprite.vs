// 2D images: positions already in clip space, one texture coordinate per vertex.
uniform mat4 PROJTM;
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
varying vec2 v_uv;

void main() {
  v_uv = DT_TEX0;
  gl_Position = PROJTM * vec4(DT_POSITION, 1.0);
}
