/*
 * Provides the two pieces the post-processing pipes share: a full-screen quad and the draw that
 * puts a texture on it through an effect. createOverlayPrimitive builds a four-vertex static strip
 * and fills its vertex data under a write lock. renderOverlay binds the optional source and the
 * shader to that quad, then hands both to Visual::drawWithEffect.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <hgr/Pipe.h>
#include <hgr/Visual.h>
#include <math/float4.h>

namespace hgr {

Pipe::Pipe(PipeSetup* setup) : m_setup(setup) {}

Pipe::~Pipe() {}

void Pipe::renderOverlay(gr::Primitive* quad, gr::Shader* shader, gr::Texture* source) {
  // With a null source the call leaves whatever BASEMAP the shader already holds.
  if (source) shader->setTexture("BASEMAP", source);
  quad->setShader(shader);
  // The empty callback adds nothing to each pass.
  Visual::drawWithEffect(shader, quad, [] {});
}

lang::Ptr<gr::Primitive> Pipe::createOverlayPrimitive(gr::Context* context, int width, int height) {
  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V3_32);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  // There are four vertices and no indices. As a strip they form two triangles in the order
  // top-left, top-right, bottom-left, bottom-right.
  lang::Ptr<gr::Primitive> quad =
      context->createPrimitive(gr::Primitive::PRIM_TRISTRIP, format, 4, 0, gr::Context::USAGE_STATIC);

  const math::float4 positions[4] = {math::float4(-1.f, 1.f, 0.001f, 1.f), math::float4(1.f, 1.f, 0.001f, 1.f),
                                     math::float4(-1.f, -1.f, 0.001f, 1.f), math::float4(1.f, -1.f, 0.001f, 1.f)};
  math::float4 coordinates[4];
  if (context->platform() == gr::Context::PLATFORM_DX) {
    // Texel centres and rows running downwards.
    const float hx = 0.5f / float(width);
    const float hy = 0.5f / float(height);
    coordinates[0] = math::float4(hx, hy, 0.f, 0.f);
    coordinates[1] = math::float4(1.f + hx, hy, 0.f, 0.f);
    coordinates[2] = math::float4(hx, 1.f + hy, 0.f, 0.f);
    coordinates[3] = math::float4(1.f + hx, 1.f + hy, 0.f, 0.f);
  } else {
    // Here v runs upwards: the top vertices (y = 1) take v = 1 and the bottom ones take v = 0.
    coordinates[0] = math::float4(0.f, 1.f, 0.f, 0.f);
    coordinates[1] = math::float4(1.f, 1.f, 0.f, 0.f);
    coordinates[2] = math::float4(0.f, 0.f, 0.f, 0.f);
    coordinates[3] = math::float4(1.f, 0.f, 0.f, 0.f);
  }
  // The lock lives until the function returns, so both vertex writes below happen inside it.
  gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
  quad->setVertexPositions(0, positions, 4);
  quad->setVertexTextureCoordinates(0, 0, coordinates, 4);
  return quad;
}

}  // namespace hgr
