/*
 * Collects coloured segments in the node's space, appended one at a time or built by the shape
 * helpers from a transform, and draws them as a line list. Every helper funnels into addLine, so
 * m_lines is the only geometry that computeBound and render read. Each render refills a dynamic
 * primitive requested with room for m_maxLines segments. That count is set by reserve and raised
 * by any larger draw. Render writes two vertices per segment and sets the matrices inside the
 * effect callback.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/Lines.h>
#include <lang/Math.h>
#include <math/float4x4.h>

#include <cmath>

namespace hgr {

Lines::Lines(gr::Context* context, const lang::String& effectName) : m_maxLines(0) {
  setClassId(LINES_CLASS);
  // With no context or a software-renderer context, m_shader stays null, and render and getShaders
  // then skip it.
  if (context && context->platform() != gr::Context::PLATFORM_SW)
    m_shader = context->createShader(effectPath(context, effectName), 0);
  else
    setEnabled(false);
}

Lines::Lines(const Lines& other)
    : Visual(other),
      m_shader(other.m_shader),
      m_lines(other.m_lines),
      m_paths(other.m_paths),
      m_maxLines(other.m_maxLines) {
  setClassId(LINES_CLASS);
}

Lines::~Lines() {}

Node* Lines::clone() const { return new Lines(*this); }

void Lines::addLine(const math::float3& a, const math::float3& b, const math::float4& colorA,
                    const math::float4& colorB) {
  Line line;
  line.start = a;
  line.end = b;
  line.startColor = colorA;
  line.endColor = colorB;
  m_lines.add(line);
}

void Lines::addLine(const math::float3& a, const math::float3& b, const math::float4& color) {
  addLine(a, b, color, color);
}

void Lines::addBasis(const math::float3x4& t, float length) {
  const math::float3 o = t.translation();
  // The matrix columns are the transformed axes, so each line runs from the origin along one
  // column scaled by length.
  addLine(o, o + math::float3(t.m[0][0], t.m[1][0], t.m[2][0]) * length, math::float4(1.f, 0.f, 0.f, 0.f));
  addLine(o, o + math::float3(t.m[0][1], t.m[1][1], t.m[2][1]) * length, math::float4(0.f, 1.f, 0.f, 0.f));
  addLine(o, o + math::float3(t.m[0][2], t.m[1][2], t.m[2][2]) * length, math::float4(0.f, 0.f, 1.f, 0.f));
}

void Lines::addCylinder(const math::float3x4& t, float r, float h, const math::float4& color, int segments) {
  if (segments <= 0) return;
  // Example: 4 segments give a step of pi/2 and 12 lines, which are four bottom edges, four top
  // edges and four uprights.
  const float step = lang::Math::PI * 2.f / float(segments);
  float a = 0.f;
  for (int i = 0; i < segments; ++i) {
    const float b = a + step;
    // The rings lie in the local xz plane at y 0 and y h before the transform places them.
    const math::float3 p0 = t.transform(math::float3(r * std::cos(a), 0.f, r * std::sin(a)));
    const math::float3 p1 = t.transform(math::float3(r * std::cos(b), 0.f, r * std::sin(b)));
    const math::float3 p2 = t.transform(math::float3(r * std::cos(a), h, r * std::sin(a)));
    const math::float3 p3 = t.transform(math::float3(r * std::cos(b), h, r * std::sin(b)));
    addLine(p0, p1, color);
    addLine(p2, p3, color);
    addLine(p0, p2, color);
    a = b;
  }
}

void Lines::addSphere(const math::float3x4& t, float r, const math::float4& color, int segments) {
  // Each circle gets segments / 2 steps, rounded down. For example, 8 segments give 4 steps of
  // pi/2 per circle and 8 lines in all, while 1 gives nothing.
  const int steps = segments / 2;
  if (steps < 1) return;
  const float step = lang::Math::PI * 2.f / float(steps);
  float a = 0.f, b = step;
  for (int i = 0; i < steps; ++i) {
    addLine(t.transform(math::float3(r * std::cos(a), r * std::sin(a), 0.f)),
            t.transform(math::float3(r * std::cos(b), r * std::sin(b), 0.f)), color);
    addLine(t.transform(math::float3(0.f, r * std::sin(a), r * std::cos(a))),
            t.transform(math::float3(0.f, r * std::sin(b), r * std::cos(b))), color);
    a += step;
    b += step;
  }
}

void Lines::addBox(const math::float3x4& t, const math::float3& min, const math::float3& max,
                   const math::float4& color) {
  // Corners 0 to 3 form the face at min.z and 4 to 7 the face at max.z, in the same order, so the
  // edge table pairs i with i + 4 for the uprights.
  const math::float3 corners[8] = {
      t.transform(math::float3(min.x, max.y, min.z)), t.transform(math::float3(max.x, max.y, min.z)),
      t.transform(math::float3(max.x, min.y, min.z)), t.transform(math::float3(min.x, min.y, min.z)),
      t.transform(math::float3(min.x, max.y, max.z)), t.transform(math::float3(max.x, max.y, max.z)),
      t.transform(math::float3(max.x, min.y, max.z)), t.transform(math::float3(min.x, min.y, max.z)),
  };
  static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                   {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& edge : edges) addLine(corners[edge[0]], corners[edge[1]], color);
}

void Lines::addPath(int first, int second) {
  Path path;
  path.first = first;
  path.second = second;
  m_paths.add(path);
}

void Lines::reserve(int lineCount, int pathCount) {
  if (lineCount < 0) lineCount = 0;
  if (pathCount < 0) pathCount = 0;
  // Growing to the counts and back to none keeps the storage.
  m_lines.resize(lineCount);
  m_lines.clear();
  m_paths.resize(pathCount);
  m_paths.clear();
  m_maxLines = lineCount;
}

void Lines::removeLines() {
  m_lines.clear();
  m_paths.clear();
}

void Lines::computeBound() {
  // Starting inverted lets the first end point set both corners.
  const float M = MAX_BOUND;
  math::float3 min(M, M, M), max(-M, -M, -M);
  auto widen = [&min, &max](const math::float3& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
  };
  for (const Line& line : m_lines) {
    widen(line.start);
    widen(line.end);
  }
  setBoundBox(min, max);
}

void Lines::getShaders(lang::Array<gr::Shader*>& shaders) {
  if (m_shader) shaders.add(m_shader);
}

void Lines::render(gr::Context* context, Camera* camera, int priority) {
  const int count = m_lines.size();
  if (!m_shader || count == 0 || m_shader->priority() != priority) return;

  const bool n3d = context->platform() == gr::Context::PLATFORM_N3D;
  const math::float3x4 world = camera->cachedTransformOf(this);
  const math::float4x4 totalTm = n3d ? math::float4x4(1.f) : camera->viewProjectionTransform() * world;
  const math::float4x4 viewTm(camera->cachedViewTransform());
  const math::float4x4 worldTm(world);

  // Raising the room to the largest count seen keeps the requested size from shrinking between
  // draws. The vertex range below limits drawing to the current segments.
  if (count > m_maxLines) m_maxLines = count;
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  format.addDiffuse(gr::VertexFormat::V4_8);
  const lang::Ptr<gr::Primitive> primitive =
      context->getDynamicPrimitive(gr::Primitive::PRIM_LINE, format, 2 * m_maxLines, 0);
  primitive->setVertexRangeBegin(0);
  primitive->setVertexRangeEnd(2 * count);
  primitive->setShader(m_shader);
  {
    gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
    for (int i = 0; i < count; ++i) {
      const Line& line = m_lines[i];
      const math::float4 positions[2] = {math::float4(line.start, 1.f), math::float4(line.end, 1.f)};
      // The colour bytes run blue, green, red, alpha.
      const math::float4& a = line.startColor;
      const math::float4& b = line.endColor;
      // Components in the 0 to 1 range are reordered to blue, green, red, alpha and scaled to the
      // 0 to 255 range of the V4_8 diffuse format.
      const math::float4 colors[2] = {math::float4(a.z, a.y, a.x, a.w) * 255.f,
                                      math::float4(b.z, b.y, b.x, b.w) * 255.f};
      primitive->setVertexPositions(2 * i, positions, 2);
      primitive->setVertexDiffuseColors(2 * i, colors, 2);
    }
  }

  drawWithEffect(m_shader, primitive, [&] {
    // On PLATFORM_N3D the identity total matrix is never set, and only the world and view matrices
    // go to the effect.
    if (!n3d) m_shader->setMatrix(gr::Shader::TOTALTM, totalTm);
    m_shader->setMatrix(gr::Shader::WORLDTM, worldTm);
    m_shader->setMatrix(gr::Shader::VIEWTM, viewTm);
  });
}

}  // namespace hgr
