#pragma once
// The root node of a scene: a node tree that also carries the scene-wide fog, the transform animations of
// the scene's nodes by node name and their free-form user property texts. The render pipes read the fog;
// the application poses the scene at a time with applyAnimations, which also advances its particle systems.
// Scenes load from scene files (SceneInputStream has the format), can be copied (children cloned, the two
// sets shared), merged and pruned of lights and cameras, and report the bounding box of their visuals.

#include <hgr/Node.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x4.h>

namespace gr {
class Context;
}  // namespace gr

namespace io {
class InputStream;
}  // namespace io

namespace hgr {

class Camera;
class Mesh;
class ResourceManager;
class SceneInputStream;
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

  /// The deepest a node may lie below the scene in a loaded file (the scene's children at depth 1), particle
  /// systems of the user properties included.
  static constexpr int MAX_NODE_DEPTH = 1000;

  /// A mesh of the file and the number of its bones, while a scene loads.
  struct MeshBoneCount {
    /// The mesh; held by the loader's node list.
    Mesh* mesh;
    /// How many of the loader's bone records are the mesh's.
    int bones;
  };

  /// One bone of a mesh of the file, while a scene loads.
  struct MeshBone {
    /// The bone's node in the file's node order.
    int nodeIndex;
    /// The inverse of the bone's world transform in the rest pose.
    math::float3x4 inverseRestTransform;
  };

  /// An empty scene of class SCENE_CLASS without fog (FOG_NONE, start 0, end 1000, colour (1, 1, 1)), with
  /// no animation set and no user property set.
  Scene();
  /// Loads the scene file fileName (read whole, from the resource pack when it lists the name), which must
  /// have been made for the context's platform; the scene is named fileName. Textures, cube textures,
  /// shaders and particle systems come from manager (null: the current one, created for the context when
  /// there is none). Texture and effect names of the file are relative to texturePath and shaderPath, the
  /// particle descriptions that user properties name to particlePath; an empty path means the scene file's
  /// directory. Nodes are linked under the scene (siblings in reverse file order), bones attached (a light
  /// or a camera is refused as a bone), each mesh
  /// given the light nearest to its box centre, and the user properties applied: "perspectivecorrection"
  /// (0..100) and "billboard" on meshes, "particle" (a description name, ".prs" appended) with "time" (its
  /// delay) on any node. Throws io::DataCorruptedException for a file that is not a sound scene file (the
  /// data stream's io::IOException when it ends early), and what the file stream and the manager throw.
  Scene(gr::Context* context, const lang::String& fileName, ResourceManager* manager = nullptr,
        const lang::String& texturePath = lang::String(), const lang::String& shaderPath = lang::String(),
        const lang::String& particlePath = lang::String());
  /// The same from the scene file's bytes in a stream, which is read whole first; fileName names the scene
  /// and gives the directory of empty paths.
  Scene(gr::Context* context, io::InputStream& in, const lang::String& fileName, ResourceManager* manager = nullptr,
        const lang::String& texturePath = lang::String(), const lang::String& shaderPath = lang::String(),
        const lang::String& particlePath = lang::String());
  /// Copies the node part (children cloned, the meshes' bones naming the cloned nodes) and the fog; shares
  /// the animation and user property sets.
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

  // Loading steps.

  /// Reads a check id and compares it with expected, which then grows by one. Throws
  /// io::DataCorruptedException "Failed to load scene file \"{0}\", check id was {1,x} but should be {2,x}".
  static void readId(SceneInputStream& in, int& expected);
  /// Reads a node record into node and appends its name, its parent index and the node to the three lists.
  static void readNode(SceneInputStream& in, Node* node, lang::Array<int>& parents, lang::Array<lang::String>& names,
                       lang::Array<lang::Ptr<Node>>& nodes);

  Scene& operator=(const Scene&) = delete;

 private:
  lang::Ptr<TransformAnimationSet> m_transformAnimations;
  lang::Ptr<UserPropertySet> m_userProperties;
  math::float3 m_fogColor;
  float m_fogStart;
  float m_fogEnd;
  FogType m_fogType;

  void load(gr::Context* context, io::InputStream& in, const lang::String& fileName, ResourceManager* manager,
            const lang::String& texturePath, const lang::String& shaderPath, const lang::String& particlePath);
};

}  // namespace hgr
