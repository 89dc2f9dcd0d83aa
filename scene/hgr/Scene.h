#pragma once
// The root node of a scene: a node tree that also carries the scene-wide fog, the transform animations of
// the scene's nodes by node name and their free-form user property texts. The render pipes read the fog;
// the application poses the scene at a time with applyAnimations, which also advances its particle systems.
// Scenes can be copied (children cloned, the two sets shared), merged and pruned of lights and cameras, and
// report the bounding box of their visuals.

#include <hgr/Node.h>
#include <lang/Ptr.h>
#include <math/float3.h>

namespace hgr {

class Camera;
class TransformAnimationSet;
class UserPropertySet;

class Scene : public Node {
 public:
  /// How fog is computed. A scene file stores any byte here; every value other than FOG_LINEAR means no fog.
  enum FogType : int {
    /// No fog.
    FOG_NONE = 0,
    /// Fog growing linearly from the start to the end distance.
    FOG_LINEAR = 1
  };

  /// An empty scene of class SCENE_CLASS without fog (FOG_NONE, start 0, end 1000, colour (1, 1, 1)), with
  /// no animation set and no user property set.
  Scene();
  /// Copies the node part (children cloned) and the fog; shares the animation and user property sets.
  Scene(const Scene& other);
  /// Releases the user property set, then the animation set, then the node tree.
  ~Scene() override;

  /// A new scene copied from this one.
  Node* clone() const override;
  /// Prints the hierarchy, then each node's user property text when the scene has a set.
  void printHierarchy() const override;

  // Animations and user properties.

  /// The animations of the scene's nodes by node name; null when the scene has none.
  TransformAnimationSet* transformAnimations() const { return m_transformAnimations; }
  /// Replaces the animation set (may be null); the scene holds a counted reference.
  void setTransformAnimations(TransformAnimationSet* animations);
  /// The property texts of the scene's nodes by node name; null when the scene has none.
  UserPropertySet* userProperties() const { return m_userProperties; }
  /// Replaces the user property set (may be null); the scene holds a counted reference.
  void setUserProperties(UserPropertySet* properties);

  // Fog.

  /// Stores the fog's type, start and end distances and colour.
  void setFog(FogType type, float start, float end, const math::float3& color);
  /// The fog type; FOG_LINEAR is the only one drawn.
  FogType fogType() const { return m_fogType; }
  /// Distance where the fog begins.
  float fogStart() const { return m_fogStart; }
  /// Distance of full fog.
  float fogEnd() const { return m_fogEnd; }
  /// The fog's red, green and blue, 0 to 1.
  const math::float3& fogColor() const { return m_fogColor; }

  // Whole-scene operations. Every walk is the pre-order walk from the scene itself.

  /// The first camera of the scene in walk order; when there is none, a new default camera becomes the
  /// scene's first child and is returned.
  Camera* camera();
  /// The bounding box, in the scene's own space, of the local bound boxes of the scene's lines, meshes,
  /// plain visuals and particle systems; boxes kept in world space and unbounded visuals are left out.
  /// (0, 0, 0) for both corners when nothing is left.
  void getBoundBox(math::float3* min, math::float3* max) const;
  /// Unlinks every light and camera that has no children (a node held nowhere else is destroyed).
  void removeLightsAndCameras();
  /// Gives every node that has an animation in the set its transform at time (seconds), then advances
  /// every particle system by dt seconds.
  void applyAnimations(float time, float dt);
  /// Moves other's children to the front of this scene's children (they end up in reverse order) and its
  /// animations into this scene's set (its entries replace those of the same name; when this scene has no
  /// set, it takes other's). User property sets stay where they are. A null other changes nothing. Merging
  /// the scene itself, or one of its ancestors (whose children hold the scene's own branch), would make a
  /// cycle: it throws lang::Exception and changes nothing.
  void merge(Scene* other);

  Scene& operator=(const Scene&) = delete;

 private:
  lang::Ptr<TransformAnimationSet> m_transformAnimations;
  lang::Ptr<UserPropertySet> m_userProperties;
  math::float3 m_fogColor;
  float m_fogStart;
  float m_fogEnd;
  FogType m_fogType;
};

}  // namespace hgr
