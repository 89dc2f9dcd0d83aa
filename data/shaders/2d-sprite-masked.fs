// Sprites seen through a mask: the sheet's texel (BASEMAP1) under the colour saturation, its alpha times the
// mask's alpha (BASEMAP) times ALPHA_FACTOR. The output is premultiplied (blending with ONE,
// ONE_MINUS_SRC_ALPHA) unless STRAIGHT_ALPHA is defined (blending with SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
precision mediump float;
#include "2d-saturation.glsl"

uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float COLOR_SATURATION;
uniform float ALPHA_FACTOR;
varying vec2 v_mask;
varying vec2 v_sheet;

void main() {
  vec4 texel = texture2D(BASEMAP1, v_sheet);
  float a = texel.a * texture2D(BASEMAP, v_mask).a * ALPHA_FACTOR;
  vec3 rgb = saturate2D(texel.rgb, COLOR_SATURATION);
#ifdef STRAIGHT_ALPHA
  gl_FragColor = vec4(rgb, a);
#else
  gl_FragColor = vec4(rgb * a, a);
#endif
}
