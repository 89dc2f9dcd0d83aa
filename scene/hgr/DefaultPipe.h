#pragma once
// The pipe that draws the visible visuals of a frame with one technique over a window of render priorities,
// with the scene's fog passed to every effect of the frame as "FOG_RANGE" (start, end, 1 / (end - start), 0)
// and "FOG_COLOR" (r, g, b, 1); both are zero when the scene has no linear fog.

#include <hgr/Pipe.h>
#include <lang/String.h>

namespace math {
class float4;
}

namespace hgr {

class DefaultPipe : public Pipe {
 public:
  /// The longest technique name kept, in bytes; a longer name is cut.
  static constexpr int MAX_TECHNIQUE_LENGTH = 31;
  /// The smallest distance between fog start and end that is divided by. Fog whose start and end lie closer
  /// (or coincide) becomes a step at the start distance, as steep as over this distance.
  static constexpr float MIN_FOG_SPAN = 0.001f;

  /// A pipe over the set-up (not null) that draws the priorities minPriority..maxPriority with the named
  /// technique (cut to MAX_TECHNIQUE_LENGTH bytes).
  DefaultPipe(PipeSetup* setup, const lang::String& technique, int minPriority, int maxPriority);
  ~DefaultPipe() override;

  /// Sets the fog parameters on every effect of the frame, makes target (null: the context's default
  /// target) current, selects the technique and lets the camera draw the visuals of the priority window.
  /// The scene gives the fog; a null scene draws without fog.
  void render(gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera) override;

  /// Sets the lowest priority drawn.
  void setMinPriority(int priority) { m_minPriority = priority; }
  /// Sets the highest priority drawn.
  void setMaxPriority(int priority) { m_maxPriority = priority; }
  /// The lowest priority drawn.
  int minPriority() const { return m_minPriority; }
  /// The highest priority drawn.
  int maxPriority() const { return m_maxPriority; }
  /// The technique selected on every effect before drawing.
  const char* technique() const { return m_technique; }

  /// The "FOG_RANGE" and "FOG_COLOR" values of the scene (null: no fog).
  static void getFogParameters(const Scene* scene, math::float4* range, math::float4* color);

 private:
  char m_technique[MAX_TECHNIQUE_LENGTH + 1];
  int m_minPriority;
  int m_maxPriority;
};

}  // namespace hgr
