#pragma once
// The per-frame preparation that every render pipe of a frame shares: the nodes of the camera's hierarchy,
// its enabled lights, the camera's cached world transforms, the visible visuals, their distinct shaders and
// the distinct render priorities of those shaders. The caller runs setup with the camera (whenever valid()
// is false, or every frame) and then lets each pipe draw from the lists; the pipes only read them.
//
// The four static operations are the steps themselves; a camera's own render(gr::Context*) uses them too.

#include <hgr/LightSorter.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr {
class Context;
class Shader;
}  // namespace gr

namespace hgr {

class Camera;
class Node;
class Visual;

class PipeSetup : public lang::Object {
 public:
  /// Empty lists and no valid frame, for drawing on the context (not null), which it keeps alive.
  explicit PipeSetup(gr::Context* context);
  ~PipeSetup() override;

  /// Rebuilds every list for the camera (not null), caching its transforms with the field of view adjusted
  /// by the context's scale and bias; the camera keeps its own field of view.
  virtual void setup(Camera* camera);
  /// True while the context's first statistics counter is what it was at the end of the last setup; false
  /// before the first.
  bool valid() const;
  /// The context.
  gr::Context* context() const { return m_context; }
  /// Selects the named technique on every shader of the frame.
  void setTechnique(const char* name);

  /// Every node of the camera's hierarchy, from the root, in walk order.
  const lang::Array<Node*>& nodes() const { return m_nodes; }
  /// The visuals that survived the camera's culling, nearest first.
  const lang::Array<Visual*>& visuals() const { return m_visuals; }
  /// The enabled lights of the hierarchy.
  LightSorter& lightSorter() { return m_lightSorter; }
  /// The distinct shaders of the visible visuals (held alive by the visuals).
  const lang::Array<gr::Shader*>& shaders() const { return m_shaders; }
  /// The distinct priorities of those shaders, highest first.
  const lang::Array<int>& priorities() const { return m_priorities; }

  /// Empties out, then appends every node of the tree that contains node (not null): its root, then the
  /// root's subtree in walk order.
  static void getNodes(Node* node, lang::Array<Node*>& out);
  /// Empties the sorter, then adds each enabled light of the list, in list order.
  static void getLights(const lang::Array<Node*>& nodes, LightSorter& lights);
  /// Empties out, then lists each shader of the visuals once (in no meaningful order).
  static void getShaders(const lang::Array<Visual*>& visuals, lang::Array<gr::Shader*>& out);
  /// Empties out, then lists each priority of the shaders once, highest first.
  static void getPriorities(const lang::Array<gr::Shader*>& shaders, lang::Array<int>& out);

  PipeSetup(const PipeSetup&) = delete;
  PipeSetup& operator=(const PipeSetup&) = delete;

 private:
  lang::Array<Node*> m_nodes;
  lang::Array<Visual*> m_visuals;
  LightSorter m_lightSorter;
  lang::Array<gr::Shader*> m_shaders;
  lang::Array<int> m_priorities;
  int m_stamp;
  lang::Ptr<gr::Context> m_context;
};

}  // namespace hgr
