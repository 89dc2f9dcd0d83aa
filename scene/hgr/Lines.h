#pragma once
// A visual of coloured 3D line segments in the node's space: the line sets of scene files (drawn with the
// effect "lines-alpha") and debugging figures that code adds with the shape operations (coordinate axes,
// cylinders, spheres, boxes). Segments can be grouped into paths, integer pairs that scene files carry and
// that are kept unchanged.
//
// The segments go to the effect as a line list with positions (DT_POSITION, V3_32) and colours (DT_DIFFUSE,
// V4_8) whose bytes are blue, green, red, alpha; TOTALTM (view-projection times world), WORLDTM and VIEWTM
// are set. On a software-renderer context the visual has no effect, is disabled and never draws.

#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>

namespace hgr {

class Lines : public Visual {
 public:
  /// One segment.
  struct Line {
    /// First end point, in the node's space.
    math::float3 start;
    /// Second end point.
    math::float3 end;
    /// Colour at start: red, green, blue, alpha, each 0 to 1.
    math::float4 startColor;
    /// Colour at end.
    math::float4 endColor;
  };

  /// A pair of integers stored for the scene files; nothing here interprets it.
  struct Path {
    /// The first value, as stored.
    int first = 0;
    /// The second value, as stored.
    int second = 0;
  };

  /// Class LINES_CLASS, drawn with the named effect (a bare name is taken from the context's shader
  /// directory). Without a context, or on a software-renderer context, there is no effect and the node is
  /// disabled. Throws what the context's createShader throws.
  Lines(gr::Context* context, const lang::String& effectName);
  /// Copies the visual part (children cloned), shares the effect, copies the segments, paths and the vertex
  /// room drawn with.
  Lines(const Lines& other);
  ~Lines() override;

  /// A new line visual copied from this one.
  Node* clone() const override;

  /// Appends a segment from a to b with a colour at each end.
  void addLine(const math::float3& a, const math::float3& b, const math::float4& colorA, const math::float4& colorB);
  /// Appends a segment of one colour.
  void addLine(const math::float3& a, const math::float3& b, const math::float4& color);
  /// The three axes of the transform from its origin, length units long, in red, green and blue (alpha 0).
  void addBasis(const math::float3x4& transform, float length);
  /// A cylinder about the local y axis from 0 to height: per step a bottom ring, a top ring and a side
  /// segment (3 x segments in all; nothing for segments <= 0).
  void addCylinder(const math::float3x4& transform, float radius, float height, const math::float4& color,
                   int segments);
  /// A sphere as two great circles (xy and yz planes) of segments / 2 segments each; nothing below 2.
  void addSphere(const math::float3x4& transform, float radius, const math::float4& color, int segments);
  /// The twelve edges of the box from min to max, placed by the transform.
  void addBox(const math::float3x4& transform, const math::float3& min, const math::float3& max,
              const math::float4& color);
  /// Appends a path.
  void addPath(int first, int second);
  /// Makes room for that many segments and paths (negative counts as 0), empties both lists and sizes the
  /// vertex room of later draws for lineCount segments.
  void reserve(int lineCount, int pathCount);
  /// Empties the segments and paths; their storage and the vertex room stay.
  void removeLines();
  /// The number of segments.
  int lines() const { return m_lines.size(); }
  /// The number of paths.
  int paths() const { return m_paths.size(); }
  /// The segment at index 0 .. lines() - 1.
  const Line& getLine(int index) const { return m_lines[index]; }
  /// The path at index 0 .. paths() - 1.
  const Path& getPath(int index) const { return m_paths[index]; }
  /// The effect; null when there is none.
  gr::Shader* shader() const { return m_shader; }
  /// The largest segment count drawn or reserved for: the vertex room requested per draw is twice that.
  int maxLines() const { return m_maxLines; }

  /// The box over every end point; an empty visual keeps an inverted box (MAX_BOUND .. -MAX_BOUND). The
  /// radius is not touched.
  void computeBound() override;
  /// Appends the effect when there is one.
  void getShaders(lang::Array<gr::Shader*>& shaders) override;
  /// Draws the segments when the effect has the priority.
  void render(gr::Context* context, Camera* camera, int priority) override;

 private:
  lang::Ptr<gr::Shader> m_shader;
  lang::Array<Line> m_lines;
  lang::Array<Path> m_paths;
  int m_maxLines;
};

}  // namespace hgr
