// Moves a colour towards its grey: saturation 1 keeps the colour, 0 gives the grey, values above 1 push it
// away from the grey. Included by the 2D fragment shaders after their precision statement.
vec3 saturate2D(vec3 rgb, float saturation) {
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  return mix(vec3(grey), rgb, saturation);
}
