#pragma once

// Sprites that record where they are drawn instead of drawing: one sheet over an image that keeps every draw
// with the context's 2D render state at that moment, registered in the asset manager so that the game finds
// the sprites by name. The world and theme drawing tests read the order, the places and the render states back.

#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <lang/Ptr.h>

#include <map>
#include <string>
#include <vector>

namespace gametest {

class SpriteRecorder {
 public:
  /// One sprite drawn: its name, the point its pivot was drawn at (before the render state) and the state.
  struct Draw {
    std::string name;
    float x;
    float y;
    gr::RenderState2D state;
  };

  explicit SpriteRecorder(game::Resources* resources)
      : m_resources(resources), m_image(new Image(this)), m_sheet(new game::SpriteSheet(m_image)) {}

  /// Adds a sprite of the size and pivot to the sheet and registers the sheet again under "recorded".
  void add(const std::string& name, int width, int height, int pivotX, int pivotY) {
    game::Sprite* sprite = m_sheet->createSprite(name.c_str(), m_nextX, 0, width, height, pivotX, pivotY);
    m_names[m_nextX] = {name, sprite};
    m_nextX += width + 1;
    m_resources->addSpriteSheet("recorded", m_sheet);
  }
  game::Sprite* sprite(const std::string& name) { return m_resources->getSprite(name.c_str()); }
  /// The names drawn, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const Draw& d : draws) list.push_back(d.name);
    return list;
  }
  /// The draws of one sprite, in order.
  std::vector<Draw> of(const std::string& name) const {
    std::vector<Draw> list;
    for (const Draw& d : draws)
      if (d.name == name) list.push_back(d);
    return list;
  }
  void clear() { draws.clear(); }

  std::vector<Draw> draws;

 private:
  struct Entry {
    std::string name;
    game::Sprite* sprite;
  };

  class Image : public gr::Image {
   public:
    explicit Image(SpriteRecorder* recorder) : m_recorder(recorder) {}
    void draw(gr::Context* context, float x, float y, int sourceX, int, int, int, float, float) override {
      const Entry& entry = m_recorder->m_names.at(sourceX);
      m_recorder->draws.push_back({entry.name, x + float(entry.sprite->getPivotX()),
                                   y + float(entry.sprite->getPivotY()), context->getRenderState2D()});
    }
    void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&, const void*,
             const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 4096; }
    int height() const override { return 256; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8); }
    void getData(void**, int*) const override {}

   private:
    SpriteRecorder* m_recorder;
  };

  game::Resources* m_resources;
  lang::Ptr<gr::Image> m_image;
  lang::Ptr<game::SpriteSheet> m_sheet;
  std::map<int, Entry> m_names;
  int m_nextX = 0;
};

}  // namespace gametest
