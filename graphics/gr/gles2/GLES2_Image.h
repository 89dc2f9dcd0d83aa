#pragma once

#include <gr/Image.h>
#include <gr/Texture.h>
#include <gr/gles2/GLES2_ContextLink.h>
#include <lang/Ptr.h>

namespace math {
class float3;
}

namespace gr {

class GLES2_Context;

/// The OpenGL ES 2.0 image: a drawable 2D picture over a texture of its own. Drawing touches no GL: the quad
/// is placed with the context's current 2D render state (translation and scale, or a rotation about the
/// pivot when the render state's angle is not 0), converted to clip space on the CPU, dropped when it lies
/// wholly off the screen, and handed to the context's 2D batcher with the sprite material ("2d-sprite") or,
/// for a texture with alpha or an alpha factor below 1, the sprite alpha material ("2d-sprite-alpha").
///
/// Images always draw on the context that made them; the context argument of draw is not used. An image
/// that outlives its context (held elsewhere through lang::Ptr) draws nothing.
class GLES2_Image : public Image {
 public:
  /// Creates the texture through the context (usage 0). Throws what the texture throws.
  GLES2_Image(GLES2_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
              Palette* palette);
  /// Draws the pending 2D batch first when it uses this image.
  ~GLES2_Image() override;

  /// Draws the texel rectangle (sourceX, sourceY, sourceWidth, sourceHeight) into the width x height quad
  /// whose top-left corner is (x, y).
  void draw(Context* context, float x, float y, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
            float width, float height) override;
  /// Draws the quad with the texture coordinates of its corners: top left, top right, bottom left, bottom
  /// right.
  void draw(Context* context, float x, float y, float width, float height,
            const math::float2* textureCoordinates) override;
  /// Forwards to the texture.
  void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
           const SurfaceFormat& dataFormat, const void* palette, const SurfaceFormat& paletteFormat) override;
  /// Does nothing.
  void clear() override {}
  int width() const override { return m_width; }
  int height() const override { return m_height; }
  /// The texture's format.
  SurfaceFormat format() const override;
  /// Does nothing; the outputs are left as they are.
  void getData(void** data, int* pitch) const override;
  Texture* getTexture() const override { return m_texture.ptr(); }

  /// The clip-space corners (top left, top right, bottom left, bottom right, depth 0.001) of a width x height
  /// quad at (x, y) under the context's current 2D render state; false when the quad lies wholly off the
  /// screen, or the context is gone.
  bool placeQuad(float x, float y, float width, float height, math::float3* corners) const;

 private:
  lang::Ptr<GLES2_ContextLink> m_link;
  lang::Ptr<Texture> m_texture;
  int m_width;
  int m_height;

  void submit(const math::float3* corners, const math::float2* textureCoordinates);

  GLES2_Image(const GLES2_Image&) = delete;
  GLES2_Image& operator=(const GLES2_Image&) = delete;
};

}  // namespace gr
