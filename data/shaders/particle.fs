// Particle quads: the texel of BASEMAP times the particle's colour and opacity. With ADD defined the result is
// premultiplied for adding (ONE, ONE); without it, it is blended by its alpha.
precision mediump float;
uniform sampler2D BASEMAP;
varying vec4 v_color;
varying vec2 v_uv;

void main() {
  vec4 texel = texture2D(BASEMAP, v_uv) * v_color;
#ifdef ADD
  gl_FragColor = vec4(texel.rgb * texel.a, 1.0);
#else
  gl_FragColor = texel;
#endif
}
