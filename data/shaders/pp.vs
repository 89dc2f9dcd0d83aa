// Full-screen passes of the glow: the quad's positions are already in clip space; the texture coordinates
// run 0..1 with v upwards, as render targets store their rows.
attribute vec3 DT_POSITION;
attribute vec2 DT_TEX0;
varying vec2 v_uv;

void main() {
  v_uv = DT_TEX0;
  gl_Position = vec4(DT_POSITION, 1.0);
}
