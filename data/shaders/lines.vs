// Line visuals of the scene graph: positions in the node's space, taken to clip space by TOTALTM (view-
// projection times world). Vertex colours arrive with their bytes in blue, green, red, alpha order.
uniform mat4 TOTALTM;
attribute vec3 DT_POSITION;
attribute vec4 DT_DIFFUSE;
varying vec4 v_color;

void main() {
  v_color = DT_DIFFUSE.zyxw;
  gl_Position = TOTALTM * vec4(DT_POSITION, 1.0);
}
