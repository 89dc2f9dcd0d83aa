#pragma once

// A paintable texture: brush images painted into it at fractions of its size, cleared to a colour, and sprites
// drawn through it with an effect that receives both the canvas and the sprite's image.
//
// Two modes, fixed at construction: the hardware mode paints brush sprites (looked up by name in the asset
// manager) into a render-target texture with the context; the software mode blends brush images into a
// pixel buffer of its own and uploads the whole buffer after every change. The software brush is the image
// "brush_red.pvr" of the canvas's directory (the constructor's path followed by the canvas name), known as
// "H_PAINT_BRUSH_RED".
//
// Both modes place a stroke alike: x runs from the canvas's left edge (0) to its right edge (1), y from its
// bottom edge (0) to its top edge (1) as drawCanvas shows it, a brush keeps its own way up, and one brush pixel
// covers one canvas pixel. The hardware canvas is always opaque: the context writes no alpha into its render
// targets and clears them opaque, as it does the screen. On an opaque canvas, strokes of one brush image whose
// pixels are opaque or fully transparent give the same canvas pixels in both modes.

#include <game/Anchor.h>
#include <gr/SurfaceFormat.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game {
class Resources;
class Sprite;
}  // namespace game
namespace gr {
class Context;
class RenderState2D;
class Shader;
class Texture;
}  // namespace gr
namespace img {
class Image;
}

class CanvasPainter : public lang::Object {
 public:
  /// Keeps the context, the asset manager (brush sprites of the hardware mode), the path the canvas's brush
  /// directory starts with, and the mode. No texture yet: every operation before initialize does nothing.
  CanvasPainter(gr::Context* context, game::Resources* resources, const lang::String& path, bool hardware);
  /// Frees the pixels and the brushes and releases the texture and the effect.
  ~CanvasPainter() override;

  /// Makes a canvas of width x height pixels (A8B8G8R8) named name, replacing an earlier one with its texture,
  /// buffer and effect. The new canvas is black, transparent in the software mode. The software mode loads its
  /// brush here; the
  /// context's and the image reader's exceptions pass through.
  void initialize(const lang::String& name, unsigned width, unsigned height);
  /// Fills the canvas with the colour (components 0 to 1, clamped; the hardware mode stays opaque).
  void clearCanvas(float r, float g, float b, float a);
  /// Paints the brush of that name centred on (x, y) (fractions of the canvas, see the file comment). The
  /// hardware mode draws the sprite of that name stretched to width x height at the anchor, the software
  /// mode the brush image at its own size; an unknown name paints nothing.
  void paint(const lang::String& name, float x, float y, float width, float height, game::Anchor anchor);
  /// Draws the sprite with its pivot at (x, y) under the context's 2D render state, through the canvas: the
  /// effect receives the canvas over the sprite's quad ("BASEMAP", first coordinate set) and the sprite's image
  /// ("BASEMAP1", second set). Nothing is drawn for a sprite wholly off the screen or without an effect.
  void drawCanvas(float x, float y, game::Sprite* sprite);

  /// The software blit of width x height brush pixels (A8R8G8B8, 0xAARRGGBB words) onto canvas pixels
  /// (A8B8G8R8: bytes red, green, blue, alpha), pitches in bytes, by the state's blend factors:
  /// - source alpha, inverse source alpha (4, 5): opaque pixels replace, fully transparent ones leave the
  ///   canvas, others mix each colour channel as (canvas (255 - a) + brush a) >> 8, alpha 255;
  /// - one, inverse source alpha (1, 5), a premultiplied brush: opaque pixels replace, fully transparent ones
  ///   leave the canvas, others add brush + (canvas (255 - a)) >> 8 per channel (at most 255), alpha a;
  /// - any other factors write nothing.
  static void bitBltA8R8G8B8toA8B8G8R8(const gr::RenderState2D& state, void* dst, int dstPitch, const void* src,
                                       int srcPitch, int width, int height);

  /// The rendering context (not owned).
  gr::Context* context;
  /// The effect drawCanvas draws with; null where the platform has none.
  lang::Ptr<gr::Shader> shader;
  /// The asset manager that holds the hardware mode's brush sprites (not owned).
  game::Resources* resources;
  /// The canvas texture; null before initialize.
  lang::Ptr<gr::Texture> texture;
  /// The path the brush directory starts with.
  lang::String basePath;
  /// The name given to initialize; empty before.
  lang::String canvasName;
  /// The software mode's canvas, width x height words of A8B8G8R8 pixels, rows in texture order.
  lang::Array<unsigned int> pixels;
  /// Bytes per row of `pixels`.
  int pitch;
  /// The format of `pixels` and of the texture.
  gr::SurfaceFormat surfaceFormat;
  /// The software mode's brush images by name.
  lang::Hashtable<lang::String, lang::Ptr<img::Image>> brushes;
  /// The mode.
  bool hardware;

  CanvasPainter(const CanvasPainter&) = delete;
  CanvasPainter& operator=(const CanvasPainter&) = delete;

 private:
  void chooseEffect();
  void initializeHardware(unsigned width, unsigned height, const gr::SurfaceFormat& format);
  void initializeSoftware(unsigned width, unsigned height, const gr::SurfaceFormat& format);
  void clearCanvasHardware(float r, float g, float b, float a);
  void clearCanvasSoftware(float r, float g, float b, float a);
  void paintHardware(const lang::String& name, float x, float y, float width, float height, game::Anchor anchor);
  void paintSoftware(const lang::String& name, float x, float y);
  void upload();
};
