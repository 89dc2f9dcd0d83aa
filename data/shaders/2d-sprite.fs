// 2D images: the texel of BASEMAP under the colour saturation. With ALPHA defined the alpha is the texel's
// times ALPHA_FACTOR and the output is premultiplied for blending with ONE, ONE_MINUS_SRC_ALPHA; without it
// the image is opaque. With FULL_COLOR defined the texel's colour is taken as it is (saturation 1) without
// computing the mix.
precision mediump float;
#include "2d-saturation.glsl"

uniform sampler2D BASEMAP;
uniform float COLOR_SATURATION;
uniform float ALPHA_FACTOR;
varying vec2 v_uv;

void main() {
  vec4 texel = texture2D(BASEMAP, v_uv);
#ifdef FULL_COLOR
  vec3 rgb = texel.rgb;
#else
  vec3 rgb = saturate2D(texel.rgb, COLOR_SATURATION);
#endif
#ifdef ALPHA
  float a = texel.a * ALPHA_FACTOR;
  gl_FragColor = vec4(rgb * a, a);
#else
  gl_FragColor = vec4(rgb, 1.0);
#endif
}
