// 2D shapes: the vertex colour under the colour saturation. With ALPHA defined the alpha is the colour's
// times ALPHA_FACTOR and the output is premultiplied for blending with ONE, ONE_MINUS_SRC_ALPHA; without it
// the shape is opaque.
precision mediump float;
#include "2d-saturation.glsl"

uniform float COLOR_SATURATION;
uniform float ALPHA_FACTOR;
varying vec4 v_color;

void main() {
  vec3 rgb = saturate2D(v_color.rgb, COLOR_SATURATION);
#ifdef ALPHA
  float a = v_color.a * ALPHA_FACTOR;
  gl_FragColor = vec4(rgb * a, a);
#else
  gl_FragColor = vec4(rgb, 1.0);
#endif
}
