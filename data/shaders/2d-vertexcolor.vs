// 2D shapes: positions already in clip space, one colour per vertex.
uniform mat4 PROJTM;
attribute vec3 DT_POSITION;
attribute vec4 DT_DIFFUSE;
varying vec4 v_color;

void main() {
  v_color = DT_DIFFUSE;
  gl_Position = PROJTM * vec4(DT_POSITION, 1.0);
}
