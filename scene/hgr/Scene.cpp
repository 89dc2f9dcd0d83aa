/*
 * Loads a scene from a binary scene file and holds it as the root of a node tree, together with
 * fog settings, transform animations keyed by node name, and per-node user properties. Loading
 * copies the whole stream into memory and checks the platform. It then reads fixed sections in
 * order, each preceded by a check id that grows by one: fog, textures and materials, primitives,
 * five node kinds, plain nodes, animations, and user properties. Parents, bones, nearest lights
 * and property effects such as particle systems are applied only after every node exists, because
 * records refer to nodes by index into the whole list. The other methods walk the tree in next()
 * order to find a camera, measure bounds, animate, merge or print.
 */
#include <gr/BaseTexture.h>
#include <gr/Context.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/LightSorter.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ResourceManager.h>
#include <hgr/Scene.h>
#include <hgr/SceneInputStream.h>
#include <hgr/TransformAnimationSet.h>
#include <hgr/UserPropertySet.h>
#include <hgr/Visual.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataCorruptedException.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/PropertyParser.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <math/float3x4.h>

namespace hgr {

namespace {

// Format errors in the file are all reported through here as a DataCorruptedException.
[[noreturn]] void corrupt(const lang::Format& message) { lang::throwError(io::DataCorruptedException(message)); }

/// Longest directory text kept for the names of a scene's files.
const int MAX_DIRECTORY = 249;

/// The directory that names in a scene file are relative to: path, or the scene file's own directory when
/// path is empty, cut to MAX_DIRECTORY bytes.
lang::String directoryOf(const lang::String& path, const lang::String& fileName) {
  lang::String directory = path.isEmpty() ? lang::String(io::PathName(fileName).parent().fullPath()) : path;
  // Example: a 300-byte directory keeps only its first 249 bytes.
  if (directory.length() > MAX_DIRECTORY) directory = directory.substring(0, unsigned(MAX_DIRECTORY));
  return directory;
}

/// The bytes a record of each node kind takes at the least (name length, transform, flags, id, parent).
int nodeRecordBytes(int version) { return 2 + 48 + 4 + (version >= 191 ? 4 : 0) + 4; }

}  // namespace

Scene::Scene() : m_fogColor(1.f, 1.f, 1.f), m_fogStart(0.f), m_fogEnd(1000.f), m_fogType(FOG_NONE) {
  setClassId(SCENE_CLASS);
}

Scene::Scene(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
             const lang::String& texturePath, const lang::String& shaderPath, const lang::String& particlePath)
    : Scene() {
  io::FileInputStream file(fileName);
  load(context, file, fileName, manager, texturePath, shaderPath, particlePath);
}

Scene::Scene(gr::Context* context, io::InputStream& in, const lang::String& fileName, ResourceManager* manager,
             const lang::String& texturePath, const lang::String& shaderPath, const lang::String& particlePath)
    : Scene() {
  load(context, in, fileName, manager, texturePath, shaderPath, particlePath);
}

// Each section begins with the running id. expected is incremented, so the next section must carry
// the next value, which keeps the reads in step with the file's sections.
void Scene::readId(SceneInputStream& in, int& expected) {
  const int id = in.readInt();
  if (id != expected)
    corrupt(lang::Format("Failed to load scene file \"{0}\", check id was {1,x} but should be {2,x}", in.toString(),
                         id, expected));
  ++expected;
}

void Scene::readNode(SceneInputStream& in, Node* node, lang::Array<int>& parents, lang::Array<lang::String>& names,
                     lang::Array<lang::Ptr<Node>>& nodes) {
  int parent = -1;
  // parent comes back as an index into the combined node list. It is only stored here and checked
  // later, because a parent may be a record that comes later in the file.
  in.readNode(node, &parent);
  // names, parents and nodes grow together, so index i means the same node in all three.
  names.add(node->name());
  parents.add(parent);
  nodes.add(node);
}

void Scene::load(gr::Context* context, io::InputStream& source, const lang::String& fileName,
                 ResourceManager* manager, const lang::String& texturePath, const lang::String& shaderPath,
                 const lang::String& particlePath) {
  setName(fileName);
  // Without a manager, the context's default manager loads and shares the resources.
  if (!manager) manager = DefaultResourceManager::get(context);

  // The whole file in memory: the many small reads of the records work on bytes, and every count can be
  // checked against what the file still holds.
  io::ByteArrayInputStream bytes(source);
  SceneInputStream in(&bytes);
  const int version = in.version();

  if (in.platform() != context->platform()) {
    // A number outside the platform enumeration is named as a number: it is never cast to the enumeration.
    const int platform = in.platform();
    const char* key = platform >= 0 && platform < gr::Context::PLATFORM_COUNT
                          ? gr::Context::getString(gr::Context::PlatformType(platform))
                          : "";
    const lang::Formattable filePlatform = *key ? lang::Formattable(key) : lang::Formattable(platform);
    corrupt(lang::Format("Cannot load scene file {0}, invalid platform (file:{1}, current:{2})", fileName, filePlatform,
                         context->platformString()));
  }

  // All three directories are fixed before reading. Each falls back to the scene file's own
  // directory when its path is empty.
  const lang::String textureDirectory = directoryOf(texturePath, fileName);
  const lang::String shaderDirectory = directoryOf(shaderPath, fileName);
  const lang::String particleDirectory = directoryOf(particlePath, fileName);

  // Fog.
  {
    const int type = in.readByte();
    const float start = in.readFloat();
    const float end = in.readFloat();
    const math::float3 color = in.readFloat3();
    setFog(FogType(type), start, end, color);
  }
  // This is the running check id. Each readId below expects it and then moves it up by one.
  int id = 0x12345600;

  // Textures and materials.
  readId(in, id);
  lang::Array<lang::Ptr<gr::BaseTexture>> textures;
  // readCount is given the fewest bytes one record takes (a 2-byte name length plus a 4-byte
  // type). A count that the remaining bytes cannot hold is therefore refused before the loop.
  for (int i = 0, count = in.readCount("texture", 2 + 4); i < count; ++i) {
    const lang::String name = in.readUTF();
    const int type = in.readInt();
    const lang::String path = io::PathName(textureDirectory, name).fullPath();
    // Type 0 is a texture and type 1 a cube texture. Both go into one list, so materials index
    // them alike.
    if (type == 0)
      textures.add(lang::Ptr<gr::BaseTexture>(manager->getTexture(path)));
    else if (type == 1)
      textures.add(lang::Ptr<gr::BaseTexture>(manager->getCubeTexture(path)));
    else
      corrupt(lang::Format("Failed to load scene \"{0}\". Invalid texture type (\"{1}\" type was {2,#})", fileName, path,
                           type));
  }
  lang::Array<lang::Ptr<gr::Shader>> materials;
  for (int i = 0, count = in.readCount("material", 2 + 2 + 4 + 3); i < count; ++i) {
    const lang::String name = in.readUTF();
    const lang::String effect = in.readUTF();
    const int flags = in.readInt();
    // The effect path is resolved against the shader directory, and the flags come straight from
    // the file.
    lang::Ptr<gr::Shader> shader = manager->getShader(io::PathName(shaderDirectory, effect).fullPath(), flags);
    if (!shader)
      lang::throwError(io::IOException(
          lang::Format("Failed to load scene \"{0}\". No shader for material \"{1}\".", fileName, name)));
    shader->setName(name);
    // Three counted lists follow: texture bindings by index into the list above, then vectors,
    // then floats. A count of 0 skips its list.
    for (int n = in.readByte(); n > 0; --n) {
      const lang::String parameter = in.readUTF();
      const int index = in.readShort();
      // The texture section is complete by now, so the index is checked against the full texture
      // list.
      if (index < 0 || index >= textures.size())
        corrupt(lang::Format("Failed to load scene \"{0}\". Invalid texture index ({1}) in material \"{2}\"", fileName,
                             index, name));
      shader->setTexture(parameter.c_str(), textures[index]);
    }
    for (int n = in.readByte(); n > 0; --n) {
      const lang::String parameter = in.readUTF();
      shader->setVector(parameter.c_str(), in.readFloat4());
    }
    for (int n = in.readByte(); n > 0; --n) {
      const lang::String parameter = in.readUTF();
      shader->setFloat(parameter.c_str(), in.readFloat());
    }
    materials.add(shader);
  }

  // Primitives.
  readId(in, id);
  lang::Array<lang::Ptr<gr::Primitive>> primitives;
  // This is the fewest bytes per primitive record, larger from version 190 on.
  const int primitiveBytes = version >= 190 ? 4 + 4 + 1 + 2 + 2 + 32 + 1 : 2 + 2 + 1 + 2 + 2 + 1;
  for (int i = 0, count = in.readCount("primitive", primitiveBytes); i < count; ++i) {
    int material = -1;
    // material starts at -1, so a record that reports no index fails the check below.
    lang::Ptr<gr::Primitive> primitive = in.readPrimitive(context, &material);
    if (material < 0 || material >= materials.size())
      corrupt(lang::Format("Failed to load scene \"{0}\". Invalid material index ({1,#}), maximum is {2,#}.", fileName,
                           material, materials.size()));
    primitive->setShader(materials[material]);
    primitives.add(primitive);
  }

  // Nodes, in the file's node order.
  const int nodeBytes = nodeRecordBytes(version);
  lang::Array<lang::Ptr<Node>> nodes;
  lang::Array<lang::String> names;
  lang::Array<int> parents;
  lang::Array<MeshBoneCount> meshBoneCounts;
  lang::Array<MeshBone> meshBones;

  readId(in, id);
  // Each mesh record needs at least 8 bytes more than a bare node: the primitive count and the
  // bone count.
  for (int i = 0, count = in.readCount("mesh", nodeBytes + 8); i < count; ++i) {
    lang::Ptr<Mesh> mesh = new Mesh();
    readNode(in, mesh, parents, names, nodes);
    for (int n = in.readCount("mesh primitive", 4); n > 0; --n) {
      const int index = in.readInt();
      if (index < 0 || index >= primitives.size())
        corrupt(lang::Format("Failed to load scene \"{0}\". Invalid primitive index ({1,#}) in primitive {2,#}.", fileName,
                             index, i));
      mesh->addPrimitive(primitives[index]);
    }
    // Bones are only stored here. Their node indices may point at nodes read later, so they are
    // resolved once all nodes exist.
    const int bones = in.readCount("bone", 4 + 48);
    // Each mesh is kept with its bone count, so the flat meshBones list can later be split back
    // per mesh in file order.
    meshBoneCounts.add(MeshBoneCount{mesh, bones});
    for (int b = 0; b < bones; ++b) {
      MeshBone bone;
      bone.nodeIndex = in.readInt();
      bone.inverseRestTransform = in.readFloat3x4();
      meshBones.add(bone);
    }
    mesh->computeBound();
  }

  readId(in, id);
  for (int i = 0, count = in.readCount("camera", nodeBytes + 12); i < count; ++i) {
    lang::Ptr<Camera> camera = new Camera();
    readNode(in, camera, parents, names, nodes);
    const float front = in.readFloat();
    const float back = in.readFloat();
    const float fov = in.readFloat();
    // Written so that a value that is not a number fails as well.
    if (!(front >= 0.0001f && front <= back && back <= 1e9f))
      corrupt(lang::Format("Failed to load scene \"{0}\". Invalid front/back plane ({1}/{2}) in \"{3}\".", fileName,
                           front, back, camera->name()));
    if (!(fov >= 0.0261799395f && fov <= 3.12413931f))
      corrupt(lang::Format("Failed to load scene \"{0}\". Invalid horizontal field-of-view ({1}) in \"{2}\".", fileName,
                           fov, camera->name()));
    camera->setFront(front);
    camera->setBack(back);
    camera->setHorizontalFov(fov);
  }

  readId(in, id);
  for (int i = 0, count = in.readCount("light", nodeBytes + 12 + 8 + 16 + 1); i < count; ++i) {
    lang::Ptr<Light> light = new Light();
    readNode(in, light, parents, names, nodes);
    light->setColor(in.readFloat3());
    // These two floats of the record are read and dropped, which keeps the stream in step.
    in.readFloat();
    in.readFloat();
    light->setFarAttenStart(in.readFloat());
    light->setFarAttenEnd(in.readFloat());
    const float inner = in.readFloat();
    if (!(inner >= 0.f && inner <= 3.14159274f))
      corrupt(lang::Format("Failed to load scene \"{0}\". Light inner cone ({1}) invalid in object \"{2}\".", fileName,
                           inner, light->name()));
    light->setInnerCone(inner);
    const float outer = in.readFloat();
    if (!(outer >= 0.f && outer <= 3.14159274f))
      corrupt(lang::Format("Failed to load scene \"{0}\". Light outer cone ({1}) invalid in object \"{2}\".", fileName,
                           outer, light->name()));
    light->setOuterCone(outer);
    const int type = in.readByte();
    // The type must lie in the range TYPE_DIRECT..TYPE_SPOT, and it is checked before the cast
    // into Light::Type.
    if (type < Light::TYPE_DIRECT || type > Light::TYPE_SPOT)
      corrupt(lang::Format("Failed to load scene \"{0}\". Light type ({1}) invalid in object \"{2}\".", fileName, type,
                           light->name()));
    light->setType(Light::Type(type));
  }

  readId(in, id);
  for (int i = 0, count = in.readCount("dummy", nodeBytes + 24); i < count; ++i) {
    lang::Ptr<Dummy> dummy = new Dummy();
    readNode(in, dummy, parents, names, nodes);
    const math::float3 low = in.readFloat3();
    const math::float3 high = in.readFloat3();
    dummy->setBox(low, high);
  }

  readId(in, id);
  for (int i = 0, count = in.readCount("line set", nodeBytes + 8); i < count; ++i) {
    lang::Ptr<Lines> lines = new Lines(context, "lines-alpha");
    readNode(in, lines, parents, names, nodes);
    const int lineCount = in.readInt();
    const int pathCount = in.readInt();
    // Both counts are capped at 100000, and the 64-bit literals in the byte count keep the product
    // from overflowing int. Each line takes two float3 (24 bytes) and each path two ints (8
    // bytes). Example: 10 lines and 2 paths need 256 bytes.
    if (lineCount < 0 || pathCount < 0 || lineCount > 100000 || pathCount > 100000 || pathCount > lineCount)
      corrupt(lang::Format("Failed to load scene \"{0}\". Invalid line/path count ({1,#}/{2,#})", fileName, lineCount,
                           pathCount));
    in.requireBytes(24LL * lineCount + 8LL * pathCount, "Line set");
    lines->reserve(lineCount, pathCount);
    const math::float4 white(1.f, 1.f, 1.f, 1.f);
    for (int n = 0; n < lineCount; ++n) {
      const math::float3 start = in.readFloat3();
      const math::float3 end = in.readFloat3();
      // The file carries no line colours, so every line is drawn white.
      lines->addLine(start, end, white);
    }
    for (int n = 0; n < pathCount; ++n) {
      const int first = in.readInt();
      const int second = in.readInt();
      lines->addPath(first, second);
    }
    lines->computeBound();
  }

  readId(in, id);
  for (int i = 0, count = in.readCount("node", nodeBytes); i < count; ++i) {
    lang::Ptr<Node> node = new Node();
    readNode(in, node, parents, names, nodes);
  }
  // nodeCount covers every node kind read above, in file order: meshes, cameras, lights, dummies,
  // line sets, then plain nodes.
  const int nodeCount = nodes.size();

  // Transform animations, by node name.
  readId(in, id);
  {
    // The set is attached to the scene before it is filled.
    const int count = in.readCount("transform animation", 2 + 4 + 12);
    lang::Ptr<TransformAnimationSet> animations = new TransformAnimationSet(count);
    setTransformAnimations(animations);
    for (int i = 0; i < count; ++i) {
      const lang::String name = in.readUTF();
      // When the file has nodes, there must be one animation per node, named as the node at the
      // same index. A file without nodes may carry any animations. Example: nodes a, b with
      // animations a, b pass; animations b, a are refused.
      if (nodeCount > 0) {
        if (count != nodeCount)
          corrupt(lang::Format(
              "Failed to load scene \"{0}\". Transform animation count ({1,#}) does not match node count ({2,#}).", fileName,
              count, nodeCount));
        if (name != names[i])
          corrupt(lang::Format("Failed to load scene \"{0}\". Transform animation ({1}) does not match node name ({2}).",
                               fileName, name, names[i]));
      }
      (*animations)[name] = in.readTransformAnimation();
    }
  }

  // User properties.
  readId(in, id);
  setUserProperties(in.readUserPropertySet());

  // Hierarchy. The parent indices are checked whole before anything is linked: a parent beyond the list, a
  // chain of parents that comes back to itself, or one that nests deeper than MAX_NODE_DEPTH is refused.
  for (int i = 0; i < nodeCount; ++i)
    if (parents[i] >= nodeCount)
      corrupt(lang::Format("Failed to load scene \"{0}\". Invalid node parent index ({1,#}) in \"{2}\".", fileName,
                           parents[i], names[i]));
  {
    // depths[i] is UNKNOWN until the node is visited, PENDING while it is on the chain being
    // walked, and afterwards its depth counted from the scene, where a node under the scene has
    // depth 1.
    const int UNKNOWN = 0, PENDING = -1;
    lang::Array<int> depths;
    depths.resize(nodeCount, UNKNOWN);
    lang::Array<int> chain;
    for (int i = 0; i < nodeCount; ++i) {
      chain.clear();
      int at = i;
      // The walk goes up from i until it reaches the scene (a negative index) or a node already
      // visited, and every node it passes is marked PENDING.
      while (at >= 0 && depths[at] == UNKNOWN) {
        depths[at] = PENDING;
        chain.add(at);
        at = parents[at];
      }
      // Every earlier chain was given depths before this walk began. A PENDING node can therefore
      // only be on the current chain, which means a cycle. Example: nodes 0 and 1 with parents 1
      // and 0 mark 0, then 1, then meet 0 again.
      if (at >= 0 && depths[at] == PENDING)
        corrupt(lang::Format("Failed to load scene \"{0}\". Invalid node parent index ({1,#}) in \"{2}\".", fileName,
                             parents[at], names[at]));
      // Otherwise the count continues from the known depth of the node reached, so each node is
      // walked up through at most once overall.
      int depth = at < 0 ? 0 : depths[at];
      // The chain was filled from i upwards, so it is numbered from its end: topmost first.
      // Example: node 2 under 1 under 0, with 0 under the scene, gets depths 1, 2, 3.
      for (int k = chain.size() - 1; k >= 0; --k) {
        if (++depth > MAX_NODE_DEPTH)
          corrupt(lang::Format("Failed to load scene \"{0}\". Node \"{1}\" lies deeper than {2} levels.", fileName,
                               names[chain[k]], MAX_NODE_DEPTH));
        depths[chain[k]] = depth;
      }
    }
  }
  // Nodes are linked in file order. Any negative parent index places the node directly under the
  // scene.
  for (int i = 0; i < nodeCount; ++i) nodes[i]->linkTo(parents[i] < 0 ? static_cast<Node*>(this) : nodes[parents[i]].ptr());

  // Bones.
  for (int m = 0, bone = 0; m < meshBoneCounts.size(); ++m) {
    Mesh* mesh = meshBoneCounts[m].mesh;
    for (int b = 0; b < meshBoneCounts[m].bones; ++b, ++bone) {
      const MeshBone& record = meshBones[bone];
      if (record.nodeIndex < 0 || record.nodeIndex >= nodeCount)
        corrupt(lang::Format("Failed to load scene \"{0}\". Invalid bone index ({1,#}) in \"{2}\".", fileName,
                             record.nodeIndex, mesh->name()));
      // Bones are not counted: a light or camera, which removeLightsAndCameras may take away, is no bone.
      Node* node = nodes[record.nodeIndex];
      if (node->classId() == LIGHT_CLASS || node->classId() == CAMERA_CLASS)
        corrupt(lang::Format("Failed to load scene \"{0}\". Bone ({1,#}) of \"{2}\" is the light or camera \"{3}\".",
                             fileName, record.nodeIndex, mesh->name(), node->name()));
      mesh->addBone(node, record.inverseRestTransform);
    }
  }

  // The nearest light for each mesh.
  {
    // A local sorter collects the lights now in the scene's tree. Each mesh gets at most one
    // light: the first of the list sorted by distance to the world position of its bound-box
    // centre.
    LightSorter sorter;
    sorter.collectLights(this);
    if (sorter.lights() > 0) {
      for (int m = 0; m < meshBoneCounts.size(); ++m) {
        Mesh* mesh = meshBoneCounts[m].mesh;
        // Example: bounds (0,0,0)..(2,4,6) give the centre (1,2,3), which the mesh's world
        // transform then moves into world space.
        const math::float3 centre = (mesh->boundBoxMin() + mesh->boundBoxMax()) * .5f;
        const lang::Array<Light*>& nearest = sorter.getLightsByDistance(mesh->worldTransform().transform(centre), 8);
        if (nearest.size() > 0) mesh->addLight(nearest[0]);
      }
    }
  }

  // User properties of each node, the particle systems they add included.
  UserPropertySet* properties = userProperties();
  // Without user properties, no per-node settings remain to apply.
  if (!properties) return;
  io::PropertyParser parser;
  // The walk starts at the scene itself. The parser is reset for each node with that node's
  // property text and its name for error messages.
  for (Node* node = this; node; node = node->next(this)) {
    parser.reset(properties->get(node->name()), node->name());
    if (node->classId() == MESH_CLASS) {
      Mesh* mesh = static_cast<Mesh*>(node);
      if (parser.hasKey("perspectivecorrection")) {
        const float value = parser.getFloat("perspectivecorrection");
        // Levels 0..100 after truncation toward zero; compared as a float first, so that no value (not a
        // number, out of the int range) reaches the conversion unchecked.
        if (!(value > -1.f && value < 101.f))
          corrupt(lang::Format(
              "Failed parse PerspectiveCorrection=<level 0-100> User Property field from object \"{0}\" in scene "
              "\"{1}\"",
              node->name(), name()));
        // int() truncates toward zero. Example: 99.7 gives 99 and -0.5 gives 0, both inside
        // 0..100.
        const int level = int(value);
        for (int p = 0; p < mesh->primitives(); ++p) mesh->getPrimitive(p)->setPerspectiveCorrection(level);
      }
      if (parser.hasKey("billboard")) mesh->setBillBoard(true);
    }
    // time is read for every node but is used only when a particle system is added.
    const float delay = parser.hasKey("time") ? parser.getFloat("time") : 0.f;
    if (parser.hasKey("particle")) {
      // The description name gets the particle directory in front and ".prs" after it. The texture
      // and shader paths go to the manager as given, not the directories derived above.
      const lang::String description =
          lang::String(io::PathName(particleDirectory, lang::String(parser.getString("particle"))).fullPath()) + ".prs";
      lang::Ptr<ParticleSystem> system = manager->getParticleSystem(description, texturePath, shaderPath);
      // A manager that returns no system leaves this node without one, and loading goes on.
      if (!system) continue;
      // The system's own properties are looked up by its name next: a name already on the way up from here
      // would add the same systems again and again.
      for (const Node* above = node; above; above = above->parent())
        if (above->name() == system->name())
          corrupt(lang::Format("Failed to load scene \"{0}\". Particle system \"{1}\" of \"{2}\" would contain itself.",
                               fileName, system->name(), node->name()));
      // The system will sit one level below node, so that level must still fit within
      // MAX_NODE_DEPTH.
      if (node->depth() + 1 > MAX_NODE_DEPTH)
        corrupt(lang::Format("Failed to load scene \"{0}\". Node \"{1}\" lies deeper than {2} levels.", fileName,
                             system->name(), MAX_NODE_DEPTH));
      system->setDelay(delay);
      system->linkTo(node);
    }
  }
}

Scene::Scene(const Scene& other)
    : Node(other),
      m_transformAnimations(other.m_transformAnimations),
      m_userProperties(other.m_userProperties),
      m_fogColor(other.m_fogColor),
      m_fogStart(other.m_fogStart),
      m_fogEnd(other.m_fogEnd),
      m_fogType(other.m_fogType) {
  setClassId(SCENE_CLASS);
}

Scene::~Scene() {
  m_userProperties = nullptr;
  m_transformAnimations = nullptr;
}

Node* Scene::clone() const { return new Scene(*this); }

void Scene::setTransformAnimations(TransformAnimationSet* animations) { m_transformAnimations = animations; }

void Scene::setUserProperties(UserPropertySet* properties) { m_userProperties = properties; }

void Scene::setFog(FogType type, float start, float end, const math::float3& color) {
  m_fogType = type;
  m_fogStart = start;
  m_fogEnd = end;
  m_fogColor = color;
}

// Returns the first camera in walk order. A scene with none gets a new camera linked under it, so
// this can change the tree.
Camera* Scene::camera() {
  for (Node* node = this; node; node = node->next(this))
    if (node->classId() == CAMERA_CLASS) return static_cast<Camera*>(node);
  Camera* camera = new Camera;
  camera->linkTo(this);
  return camera;
}

void Scene::getBoundBox(math::float3* min, math::float3* max) const {
  // Bounds are measured in the scene's own space: each visual's world transform is combined with
  // the inverse of the scene's.
  const math::float3x4 sceneInverse = worldTransform().inverse();
  const float M = lang::Float::MAX_VALUE;
  math::float3 low(M, M, M), high(-M, -M, -M);
  for (const Node* node = this; node; node = node->next(this)) {
    const NodeClassId id = node->classId();
    // Only visual kinds count. Visuals whose box is already in world space, or whose radius is
    // MAX_BOUND, are left out.
    if (id != LINES_CLASS && id != MESH_CLASS && id != VISUAL_CLASS && id != PARTICLESYSTEM_CLASS) continue;
    const Visual* visual = static_cast<const Visual*>(node);
    if (visual->isBoundBoxWorld() || visual->boundRadius() == Visual::MAX_BOUND) continue;
    const math::float3x4 toScene = sceneInverse * visual->worldTransform();
    const math::float3& a = visual->boundBoxMin();
    const math::float3& b = visual->boundBoxMax();
    // The bits of corner pick each axis from the max side when set: bit 0 for x, bit 1 for y, bit
    // 2 for z. Example: corner 5 (binary 101) is (b.x, a.y, b.z).
    for (int corner = 0; corner < 8; ++corner) {
      const math::float3 p =
          toScene.transform(math::float3(corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z));
      for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < low[axis]) low[axis] = p[axis];
        if (p[axis] > high[axis]) high[axis] = p[axis];
      }
    }
  }
  // If no visual was counted, high is still below low, and both come back as the origin.
  if (high.x < low.x) low = high = math::float3(0.f, 0.f, 0.f);
  *min = low;
  *max = high;
}

void Scene::removeLightsAndCameras() {
  for (Node* node = this; node;) {
    // A leaf's successor is outside it, so it stays valid when the leaf goes.
    Node* following = node->next(this);
    const NodeClassId id = node->classId();
    // Only leaves are removed, in one pass. A light or camera with children stays, even if its
    // children are removed during the pass.
    if ((id == LIGHT_CLASS || id == CAMERA_CLASS) && !node->firstChild()) node->unlink();
    node = following;
  }
}

void Scene::applyAnimations(float time, float dt) {
  if (m_transformAnimations) {
    const TransformAnimationSet& animations = *m_transformAnimations;
    math::float3x4 transform;
    for (Node* node = this; node; node = node->next(this)) {
      // Nodes are matched by name. A node without an animation keeps its transform, and nodes that
      // share a name get the same animation.
      const lang::Ptr<TransformAnimation>& animation = animations.get(node->name());
      if (!animation) continue;
      animation->eval(time, &transform);
      node->setTransform(transform);
    }
  }
  // Particles are born at their system's world transform: every node is posed first.
  for (Node* node = this; node; node = node->next(this))
    if (node->classId() == PARTICLESYSTEM_CLASS) static_cast<ParticleSystem*>(node)->update(dt);
}

// Moves every child of other under this scene and folds other's animations into this scene's set.
// Other is left without children.
void Scene::merge(Scene* other) {
  if (!other) return;
  if (other == this || hasParent(other))
    lang::throwError(lang::Exception(
        lang::Format("Cannot merge scene \"{0}\" into \"{1}\", which lies in its own tree.", other->name(), name())));

  for (lang::Ptr<Node> child = other->firstChild(); child;) {
    // The next sibling is taken before unlinking, and each child is held by a Ptr while it moves
    // between parents.
    lang::Ptr<Node> following = child->nextSibling();
    child->unlink();
    child->linkTo(this);
    child = following;
  }

  TransformAnimationSet* theirs = other->m_transformAnimations;
  // The method stops when other has no animations or has this same set. A scene with no set of its
  // own takes other's set object itself.
  if (!theirs || theirs == m_transformAnimations) return;
  if (!m_transformAnimations) {
    m_transformAnimations = theirs;
    return;
  }
  TransformAnimationSet& mine = *m_transformAnimations;
  // Entries of other replace this scene's entries for the same node name.
  for (TransformAnimationSet::Iterator entry = theirs->begin(); entry != theirs->end(); ++entry)
    mine[entry.key()] = entry.value();
}

void Scene::printHierarchy() const {
  Node::printHierarchy();
  // After the node tree, each node's user-property text is printed under its name, but only when
  // the scene has properties.
  if (!m_userProperties) return;
  lang::Debug::printf("---------------------------------------------------------\n");
  for (const Node* node = this; node; node = node->next(this)) {
    lang::Debug::printf("%s:\n", node->name().c_str());
    lang::Debug::printf("  %s\n", m_userProperties->get(node->name()).c_str());
  }
}

}  // namespace hgr
