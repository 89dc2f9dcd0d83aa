// The glow's trail: the brighter of this frame's blurred glow (BASEMAP1) and the previous trail (BASEMAP2)
// faded to three quarters, so a glow that moves on leaves a tail that fades over a few frames.
precision mediump float;
uniform sampler2D BASEMAP1;
uniform sampler2D BASEMAP2;
varying vec2 v_uv;

const float DECAY = 0.75;

void main() {
  vec3 glow = texture2D(BASEMAP1, v_uv).rgb;
  vec3 trail = texture2D(BASEMAP2, v_uv).rgb * DECAY;
  gl_FragColor = vec4(max(glow, trail), 1.0);
}
