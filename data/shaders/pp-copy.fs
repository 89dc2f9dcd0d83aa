// The texel of BASEMAP, opaque; the pass's blend state decides how it meets the target: "pp-add" adds it
// (ONE, ONE), "pp-mula" multiplies the target by one plus it (DST_COLOR, ONE).
precision mediump float;
uniform sampler2D BASEMAP;
varying vec2 v_uv;

void main() {
  gl_FragColor = vec4(texture2D(BASEMAP, v_uv).rgb, 1.0);
}
