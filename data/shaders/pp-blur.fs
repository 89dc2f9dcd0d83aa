// One direction of the glow's blur over a 256 x 256 texture: five texels weighted 1, 4, 6, 4, 1 (sixteenths),
// along x with HORIZONTAL defined, along y without. The taps fall on texel centres, so nothing else mixes in.
precision mediump float;
uniform sampler2D BASEMAP;
varying vec2 v_uv;

#ifdef HORIZONTAL
const vec2 STEP = vec2(1.0 / 256.0, 0.0);
#else
const vec2 STEP = vec2(0.0, 1.0 / 256.0);
#endif

void main() {
  vec3 sum = texture2D(BASEMAP, v_uv - 2.0 * STEP).rgb * 0.0625;
  sum += texture2D(BASEMAP, v_uv - STEP).rgb * 0.25;
  sum += texture2D(BASEMAP, v_uv).rgb * 0.375;
  sum += texture2D(BASEMAP, v_uv + STEP).rgb * 0.25;
  sum += texture2D(BASEMAP, v_uv + 2.0 * STEP).rgb * 0.0625;
  gl_FragColor = vec4(sum, 1.0);
}
