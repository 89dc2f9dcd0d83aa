/*
 * Runs and draws a particle system from its description. Loading reads and checks the description
 * file and fetches its texture and shader. reset sizes the emission and particle pools and the
 * texture frame grid, then restart draws the system's random stop and life times. update spawns
 * emissions and particles through fractional accumulators, moves each particle in world space,
 * steps its texture frame and sets a world-space bound. render picks a writer by platform; each
 * writer projects the particles and fills one quad per visible particle, drawing in batches of at
 * most batchCapacity() quads through drawInBatches.
 */
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <math/float2.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace hgr {

namespace {

// Multiplies the description's angles, given in degrees, into radians.
const float DEGREES_TO_RADIANS = 0.017453292f;

// The side of the square frame grid of a texture with that many frames.
int gridSide(int frames) {
  // This is the rounded square root: 16 frames give 4 and 10 give 3. Anything below 1 gives 1, so
  // the frame size never divides by zero.
  int side = int(std::sqrt(double(frames)) + 0.5);
  if (side < 1) side = 1;
  return side;
}

// The frames of the description's texture; a description that was never checked may hold any number.
int frameCount(const ParticleSystem::Description& d) {
  // The count is clamped to 1 .. MAX_FRAMES, so the modulo and grid computations below never see
  // 0.
  if (d.textureFrames < 1) return 1;
  return d.textureFrames < ParticleSystem::Description::MAX_FRAMES ? d.textureFrames
                                                                   : ParticleSystem::Description::MAX_FRAMES;
}

// 1 / lifeTime, or 0 for a life time too close to 0 to divide by: such a particle keeps its start values
// instead of racing to infinity.
float inverseLifeTime(float lifeTime) { return std::fabs(lifeTime) >= lang::Float::MIN_VALUE ? 1.f / lifeTime : 0.f; }

}  // namespace

// Fields are initialised before load. load ends in reset, and reset leaves the delay and parent
// velocity as set here.
ParticleSystem::ParticleSystem(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
                               const lang::String& texturePath, const lang::String& shaderPath)
    : m_description(new Description()) {
  initState();
  setClassId(PARTICLESYSTEM_CLASS);
  load(context, fileName, manager, texturePath, shaderPath);
}

// The description is used as given, neither read nor checked; reset sizes the pools from it.
ParticleSystem::ParticleSystem(Description* description) : m_description(description) {
  initState();
  setUserNormal(m_description->particleUserNormal);
  setClassId(PARTICLESYSTEM_CLASS);
  reset();
}

// The copy uses the same description, delay, parent velocity and user basis, but starts with no
// particles because reset empties the emissions.
ParticleSystem::ParticleSystem(const ParticleSystem& other) : Visual(other), m_description(other.m_description) {
  initState();
  m_delay = other.m_delay;
  m_parentVelocity = other.m_parentVelocity;
  m_userBasis = other.m_userBasis;
  setClassId(PARTICLESYSTEM_CLASS);
  reset();
  // The basis is set again because reset's restart rebuilds it from the description's user normal.
  m_userBasis = other.m_userBasis;
}

ParticleSystem::~ParticleSystem() {}

void ParticleSystem::initState() {
  m_emissionCount = 0;
  m_time = 0.f;
  // The most negative float keeps the freeze test in update false until the system is first drawn.
  m_timeSinceRender = -lang::Float::MAX_VALUE;
  m_emissionAccumulator = 0.f;
  m_stopTime = 0.f;
  m_lifeTime = 0.f;
  m_delay = 0.f;
  m_parentVelocity = math::float3();
  m_userBasis = math::float3x3(1.f);
}

Node* ParticleSystem::clone() const { return new ParticleSystem(*this); }

void ParticleSystem::getShaders(lang::Array<gr::Shader*>& shaders) { shaders.add(m_description->shader.ptr()); }

// Nothing is computed here; update sets the bound on every step from the particles.
void ParticleSystem::computeBound() {}

void ParticleSystem::setUserNormal(const math::float3& normal) { m_userBasis.generateOrthonormalBasisFromZ(normal); }

int ParticleSystem::particles() const {
  int n = 0;
  for (int i = 0; i < m_emissionCount; ++i) n += m_emissions[i].particleCount;
  return n;
}

int ParticleSystem::emissionParticleLimit() const {
  const Description& d = *m_description;
  // The pool is split evenly: with at most 4 emissions, each gets MAX_PARTICLES / 4.
  // emissionMaxParticles wins when it is smaller, and a value of 0 or less gives 0.
  const int share = d.systemMaxEmissions > 1 ? MAX_PARTICLES / d.systemMaxEmissions : MAX_PARTICLES;
  const int wanted = d.emissionMaxParticles > 0 ? d.emissionMaxParticles : 0;
  return wanted < share ? wanted : share;
}

// This is the floor of the base-2 logarithm: 8 and 9 give 3, and 1 or less gives 0.
int ParticleSystem::log2i(int n) {
  int halvings = 0;
  for (; n > 1; n >>= 1) ++halvings;
  return halvings;
}

void ParticleSystem::refreshCachedValues() {
  Description& d = *m_description;
  const int maxEmissions = d.systemMaxEmissions > 0 ? d.systemMaxEmissions : 0;
  const int maxParticles = emissionParticleLimit();
  m_emissionCount = 0;
  // Pools only grow, so slots sized for a larger earlier description stay allocated; each particle
  // count is zeroed.
  if (m_emissions.size() < maxEmissions) m_emissions.resize(maxEmissions);
  for (int i = 0; i < m_emissions.size(); ++i) {
    Emission& emission = m_emissions[i];
    emission.particleCount = 0;
    if (emission.particles.size() < maxParticles) emission.particles.resize(maxParticles);
  }

  const int frames = frameCount(d);
  const int side = gridSide(frames);
  // Frames fill the grid row by row from the top left. With 4 frames the side is 2 and the edge
  // 0.5, so frame 3 starts at (0.5, 0.5).
  d.frameSize = 1.f / float(side);
  d.frameCoordinates.resize(2 * frames);
  for (int k = 0; k < frames; ++k) {
    d.frameCoordinates[2 * k] = d.frameSize * float(k % side);
    d.frameCoordinates[2 * k + 1] = d.frameSize * float(k / side);
  }
}

void ParticleSystem::restart() {
  const Description& d = *m_description;
  m_time = 0.f;
  m_emissionAccumulator = 0.f;
  m_timeSinceRender = -lang::Float::MAX_VALUE;
  // The stop time is drawn once per restart; a negative value lets update emit without end.
  m_stopTime = d.systemStopTime.getRandomFloat();
  m_lifeTime = d.systemLifeTime.getRandomFloat();
  setUserNormal(d.particleUserNormal);
  m_emissionCount = 0;
}

void ParticleSystem::reset() {
  // Pools and frames are prepared first; then the clock and the random times start over with no
  // live emission.
  refreshCachedValues();
  restart();
}

void ParticleSystem::launchEmission(Emission& emission) {
  const Description& d = *m_description;
  emission.age = 0.f;
  emission.stopTime = d.emissionStopTime.getRandomFloat();
  emission.lifeTime = d.emissionLifeTime.getRandomFloat();
  emission.particleAccumulator = 0.f;
  emission.position = d.emissionPosition.getRandomFloat3();
  // Setting the count to 0 drops whatever particles the reused slot still held.
  emission.particleCount = 0;
}

void ParticleSystem::launchParticle(Particle& p, const Emission& emission, const math::float3x4& world) {
  const Description& d = *m_description;
  p.age = 0.f;
  p.lifeTime = d.particleLifeTime.getRandomFloat();
  // Each rate is (end - start) / lifeTime, so a value reaches its end draw when the age equals the
  // life. For example, start size 2, end size 6 and life 2 s give a rate of 2 per second.
  const float perSecond = inverseLifeTime(p.lifeTime);
  p.elasticity = d.particleSpriteElasticity.getRandomFloat();
  p.rotation = d.particleSpriteRotation.getRandomFloat() * DEGREES_TO_RADIANS;

  p.size = d.particleStartSize.getRandomFloat();
  p.sizeRate = (d.particleEndSize.getRandomFloat() - p.size) * perSecond;

  const float startSpeed = d.particleSpriteStartRotationSpeed.getRandomFloat();
  p.rotationSpeed = startSpeed * DEGREES_TO_RADIANS;
  p.rotationAcceleration =
      (d.particleSpriteEndRotationSpeed.getRandomFloat() - startSpeed) * perSecond * DEGREES_TO_RADIANS;

  p.color = d.particleStartColor.getRandomFloat3();
  p.alpha = d.particleStartAlpha.getRandomFloat();
  p.colorRate = (d.particleEndColor.getRandomFloat3() - p.color) * perSecond;
  p.alphaRate = (d.particleEndAlpha.getRandomFloat() - p.alpha) * perSecond;

  const int frames = frameCount(d);
  // RANDOM starts on any frame; every other animation type starts on frame 0.
  p.frame = d.textureAnimation == AnimationType::RANDOM ? rand() % frames : 0;

  // The start velocity and wind are turned by the node's world transform without its translation;
  // the parent velocity is added unturned.
  p.velocity = world.rotate(d.particleStartVelocity.getRandomFloat3() + d.wind) + m_parentVelocity;
  // Particles are placed in world space at birth, so moving the node afterwards does not drag the
  // existing ones.
  p.position = world.transform(d.particleStartPosition.getRandomFloat3() + emission.position);
  p.basis = m_userBasis;
}

void ParticleSystem::update(float dt) {
  const Description& d = *m_description;
  m_time += dt;
  // m_time keeps counting during the delay; the stop test below measures from the end of the
  // delay.
  if (m_time < m_delay) return;
  // A system that has not been drawn for over a second of updates is frozen until it is drawn again.
  if (!d.particleUpdateAlways && m_emissionCount > 0 && m_timeSinceRender > 1.f && particles() > 0) return;
  m_timeSinceRender += dt;

  // killOld runs on the emissions and then on each live emission's particles, before anything new
  // is made this step.
  killOld(m_emissions, m_emissionCount);
  for (int i = 0; i < m_emissionCount; ++i) killOld(m_emissions[i].particles, m_emissions[i].particleCount);

  const int maxEmissions = d.systemMaxEmissions;
  // A negative stop time emits forever; otherwise new emissions start only until stopTime seconds
  // after the delay.
  if (m_stopTime < 0.f || m_time - m_delay < m_stopTime) {
    // A rate of 2.5 per second at dt 0.1 adds 0.25, so an emission starts every fourth step. The
    // clamp stops a long step from queueing more than the pool holds, and stops a negative rate
    // from building a debt.
    m_emissionAccumulator += d.systemRate.getRandomFloat() * dt;
    if (m_emissionAccumulator < 0.f)
      m_emissionAccumulator = 0.f;
    else if (m_emissionAccumulator > float(maxEmissions))
      m_emissionAccumulator = float(maxEmissions);
    for (; m_emissionAccumulator >= 1.f; m_emissionAccumulator -= 1.f) {
      // A null from getNew still spends the unit, so spawns refused by a full pool are not carried
      // into later steps.
      Emission* emission = getNew(m_emissions, m_emissionCount, maxEmissions, d.systemLimitKill);
      if (emission) launchEmission(*emission);
    }
  }

  const float frameTime =
      d.textureFrameRate > lang::Float::MIN_VALUE ? 1.f / d.textureFrameRate : lang::Float::MAX_VALUE;
  const int frames = frameCount(d);
  const float gravity = d.gravity;
  // The bound starts with min above max and then grows around every particle.
  math::float3 boundMin(MAX_BOUND, MAX_BOUND, MAX_BOUND);
  math::float3 boundMax(-MAX_BOUND, -MAX_BOUND, -MAX_BOUND);
  // The world transform is computed once per step and shared by all particles born in it.
  const math::float3x4 world = worldTransform();
  const int maxParticles = emissionParticleLimit();

  for (int e = 0; e < m_emissionCount; ++e) {
    Emission& emission = m_emissions[e];
    emission.age += dt;
    // Each emission has its own stop window, measured by its own age since launch.
    if (emission.stopTime < 0.f || emission.age < emission.stopTime) {
      emission.particleAccumulator += d.emissionRate.getRandomFloat() * dt;
      if (emission.particleAccumulator < 0.f)
        emission.particleAccumulator = 0.f;
      else if (emission.particleAccumulator > float(maxParticles))
        emission.particleAccumulator = float(maxParticles);
      for (; emission.particleAccumulator >= 1.f; emission.particleAccumulator -= 1.f) {
        Particle* particle = getNew(emission.particles, emission.particleCount, maxParticles, d.emissionLimitKill);
        if (particle) launchParticle(*particle, emission, world);
      }
    }

    for (int i = 0; i < emission.particleCount; ++i) {
      Particle& p = emission.particles[i];
      // With frameTime 0.1, age 0.25 and dt 0.06, fmod gives 0.05, and 0.05 + 0.06 reaches 0.1, so
      // the boundary at 0.3 is crossed. A step spanning several frames still advances by only one.
      if (!(frameTime > std::fmod(p.age, frameTime) + dt)) {
        // A frame boundary of the particle's age is crossed in this step.
        switch (d.textureAnimation) {
          case AnimationType::LOOP:
            p.frame = (p.frame + 1) % frames;
            break;
          case AnimationType::LIFE:
            // An immortal particle has no life to spread its frames over: it keeps its frame.
            if (p.lifeTime > 0.f) {
              // The frame is the age's share of the life: 8 frames, age 1.5 and life 2 give frame
              // 6. Past the life, the frame stays at the last one.
              const float frame = float(frames) * p.age / p.lifeTime;
              p.frame = frame >= 0.f ? (frame < float(frames) ? int(frame) : frames - 1) : 0;
            }
            break;
          case AnimationType::RANDOM:
            p.frame = rand() % frames;
            break;
          default:
            break;
        }
      }
      // Gravity acts on world y only, and the velocity changes before the position uses it below.
      p.velocity.y += dt * gravity;
      p.size += dt * p.sizeRate;
      p.color += p.colorRate * dt;
      p.alpha += dt * p.alphaRate;
      p.position += p.velocity * dt;
      // The age grows after the frame test above, which used the age from before this step.
      p.age += dt;
      p.rotation += dt * p.rotationSpeed;
      // The rotation uses the old speed; the speed changes afterwards.
      p.rotationSpeed += dt * p.rotationAcceleration;

      // The box grows by the full size on each axis, which is twice the quad's half edge.
      const math::float3 extent(p.size, p.size, p.size);
      const math::float3 low = p.position - extent;
      const math::float3 high = p.position + extent;
      for (int axis = 0; axis < 3; ++axis) {
        if (low[axis] < boundMin[axis]) boundMin[axis] = low[axis];
        if (high[axis] > boundMax[axis]) boundMax[axis] = high[axis];
      }
    }
  }
  // Particle positions are in world space, so the bound is set as a world box.
  setBoundBoxWorld(boundMin, boundMax);
}

void ParticleSystem::load(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
                          const lang::String& texturePath, const lang::String& shaderPath) {
  setName(fileName);
  // Texture and shader paths are resolved against the file's directory unless a path is given.
  const lang::String directory(io::PathName(fileName).parent().fullPath());
  const lang::String shaderDirectory = shaderPath.isEmpty() ? directory : shaderPath;
  const lang::String textureDirectory = texturePath.isEmpty() ? directory : texturePath;

  Description& d = *m_description;
  {
    io::FileInputStream in(fileName);
    d.read(&in);
  }
  d.check(fileName);

  if (!manager) manager = DefaultResourceManager::get(context);
  d.texture = manager->getTexture(io::PathName(textureDirectory, d.textureName).fullPath());
  d.shader = manager->getShader(io::PathName(shaderDirectory, d.shaderName).fullPath(), 0);
  // Only a missing shader fails here; the texture is bound as the manager returned it.
  if (!d.shader)
    lang::throwError(
        io::IOException(lang::Format("Shader {0} of particle system {1} not found", d.shaderName, fileName)));
  d.shader->setTexture("BASEMAP", d.texture);
  // reset comes last because the pools and frame grid depend on the loaded description.
  reset();
}

// Drawing. The three variants share the view of the frame and the projection of each particle; they differ in
// where the quad's corners are expressed (device units, screen pixels, camera space) and in the buffer.

namespace {

/// What every particle of one draw is seen through.
struct ParticleView {
  /// The context's projection.
  math::float4x4 projection;
  /// World to camera space; the camera looks along +z.
  math::float3x4 view;
  /// Particles nearer than this are skipped.
  float nearLimit = 0.f;
  /// Half the viewport's size in pixels (halved as integers).
  float halfWidth = 0.f;
  float halfHeight = 0.f;
  /// Centre of the viewport in pixels (halved as integers).
  float centreX = 0.f;
  float centreY = 0.f;
  /// Angle between the camera's up and the particles' up (0 for CAMERAUP).
  float viewAngle = 0.f;
};

/// A particle after the projection: centre and corners in device units.
struct ProjectedParticle {
  /// Centre, x and y after the division by w.
  math::float2 centre;
  /// Depth after the division, and 1 / w.
  float z = 0.f;
  float q = 0.f;
  /// Half the quad's edge in pixels.
  float radius = 0.f;
  /// Stretched along the velocity: the projected corners k1, k2, k3 (v - D + p, v + D + p, v + D - p).
  bool stretched = false;
  math::float2 k1, k2, k3;
};

// Viewport halves come from integer division, so 641 pixels give 320. For ORIENTATION_90 or
// ORIENTATION_270 with swapSides, the width and height halves trade places.
ParticleView viewOf(gr::Context* context, Camera* camera, ParticleSystem::ViewType viewType, bool swapSides) {
  ParticleView v;
  v.projection = context->projectionTransform();
  v.view = camera->cachedViewTransform();
  // The small margin past the camera's front plane keeps particles from being projected on that
  // plane.
  v.nearLimit = camera->front() + 0.00001f;
  const gr::Rect& viewport = context->viewport();
  int halfWidth = (viewport.right() - viewport.left()) / 2;
  int halfHeight = (viewport.bottom() - viewport.top()) / 2;
  const gr::Context::OrientationType orientation = context->orientation();
  if (swapSides && (orientation == gr::Context::ORIENTATION_90 || orientation == gr::Context::ORIENTATION_270))
    std::swap(halfWidth, halfHeight);
  v.halfWidth = float(halfWidth);
  v.halfHeight = float(halfHeight);
  v.centreX = float((viewport.left() + viewport.right()) / 2);
  v.centreY = float((viewport.top() + viewport.bottom()) / 2);

  // For WORLDUP, the world's up is projected onto the view plane, using the camera axes read from
  // the columns of its world transform; the angle is measured from the camera's y axis.
  if (viewType == ParticleSystem::ViewType::WORLDUP) {
    const math::float3x4& c = camera->cachedWorldTransform();
    const math::float3 xAxis(c.m[0][0], c.m[1][0], c.m[2][0]);
    const math::float3 yAxis(c.m[0][1], c.m[1][1], c.m[2][1]);
    const math::float3 zAxis(c.m[0][2], c.m[1][2], c.m[2][2]);
    const math::float3 worldUp(0.f, 1.f, 0.f);
    math::float3 up = math::normalize0(worldUp - zAxis * math::dot(worldUp, zAxis));
    // Looking straight up or down leaves nothing of the world's up in the view plane.
    if (math::dot(up, up) <= lang::Float::MIN_VALUE) up = yAxis;
    float cosine = math::dot(yAxis, up);
    // Rounding can push the dot product past ±1, where acos would give NaN.
    cosine = cosine < -1.f ? -1.f : (cosine > 1.f ? 1.f : cosine);
    v.viewAngle = std::acos(cosine);
    // The sign comes from which side of the camera's x axis the projected up lies on.
    if (math::dot(xAxis, up) < 0.f) v.viewAngle = -v.viewAngle;
  }
  return v;
}

/// Projects the particle; false when it lies before the near limit or cannot be projected.
bool project(const ParticleSystem::Particle& p, const ParticleView& v, ProjectedParticle* out) {
  const math::float3 c = v.view.transform(p.position);
  if (c.z < v.nearLimit) return false;
  const float h = p.size * 0.5f;
  // The point (h, h) at the particle's depth projects to the quad's half size, so after the
  // division by w, x times halfWidth is the radius in pixels.
  const math::float4 edge = v.projection.transform(math::float4(h, h, c.z, 1.f));
  if (edge.w <= 1e-9f) return false;
  const float q = 1.f / edge.w;
  const math::float4 centre = v.projection.transform(math::float4(c, 1.f));
  out->centre = math::float2(centre.x * q, centre.y * q);
  out->z = centre.z * q;
  out->q = q;
  out->radius = edge.x * q * v.halfWidth;
  out->stretched = p.elasticity != 0.f;
  if (!out->stretched) return true;

  // For a stretched particle, D is the camera-space velocity scaled by elasticity, and p is a
  // vector across it in the view plane of length h. All four corners must lie past the near limit
  // and project, although only three are kept.
  const math::float3 d = v.view.rotate(p.velocity) * p.elasticity;
  const math::float3 side = math::normalize0(math::float3(-d.y, d.x, 0.f)) * h;
  const math::float3 corners[4] = {c - d + side, c + d + side, c + d - side, c - d - side};
  math::float2 projected[4];
  for (int i = 0; i < 4; ++i) {
    if (corners[i].z < v.nearLimit) return false;
    const math::float4 k = v.projection.transform(math::float4(corners[i], 1.f));
    if (k.w <= lang::Float::MIN_VALUE) return false;
    projected[i] = math::float2(k.x / k.w, k.y / k.w);
  }
  out->k1 = projected[0];
  out->k2 = projected[1];
  out->k3 = projected[2];
  return true;
}

/// A colour channel 0..1 as a byte: 255 x value, truncated, clamped to 0..255.
unsigned channel(float value) {
  const float scaled = value * 255.f;
  // The negated test also turns NaN into 0; 0.5 gives 127 and 1.2 gives 255.
  if (!(scaled > 0.f)) return 0;
  if (scaled >= 255.f) return 255;
  return unsigned(scaled);
}

/// The particle's colour as the 32-bit value A8R8G8B8.
unsigned packedColor(const ParticleSystem::Particle& p) {
  return channel(p.alpha) << 24 | channel(p.color.x) << 16 | channel(p.color.y) << 8 | channel(p.color.z);
}

/// The texture corner of the particle's frame, and the frame's edge.
void frameCorner(const ParticleSystem::Description& d, int frame, float* u, float* v) {
  // A frame out of range falls back to frame 0, and with no coordinates the corner is (0, 0).
  if (frame < 0 || 2 * frame + 1 >= d.frameCoordinates.size()) frame = 0;
  *u = d.frameCoordinates.size() >= 2 ? d.frameCoordinates[2 * frame] : 0.f;
  *v = d.frameCoordinates.size() >= 2 ? d.frameCoordinates[2 * frame + 1] : 0.f;
}

/// A value truncated toward zero into a 16-bit integer, clamped at its limits.
short toShort(float value) {
  // NaN gives 0, and anything below the range gives -32768.
  if (!(value > -32768.f)) return value != value ? short(0) : short(-32768);
  if (value >= 32767.f) return short(32767);
  return short(value);
}

/// Vertex data pointers of a locked primitive of six vertices a quad.
struct VertexWriter {
  unsigned char* position = nullptr;
  unsigned char* diffuse = nullptr;
  unsigned char* texture = nullptr;
  int positionPitch = 0, diffusePitch = 0, texturePitch = 0;

  /// Takes the pointers of the locked primitive, whose positions are of the type.
  void bind(gr::Primitive* primitive, gr::VertexFormat::DataType positionType) {
    primitive->getVertexDataPtr(positionType, &position, &positionPitch);
    primitive->getVertexDataPtr(gr::VertexFormat::DT_DIFFUSE, &diffuse, &diffusePitch);
    primitive->getVertexDataPtr(gr::VertexFormat::DT_TEX0, &texture, &texturePitch);
  }

  /// Quad number quad as two triangles (corners 0, 1, 2 and 0, 2, 3), corner 0 taking the frame's corner
  /// (u, v) and the others going round the frame of edge f; every vertex with depth z, 1/w q and the colour.
  void quad(int quad, const math::float2* corners, float z, float q, unsigned color, float u, float v, float f) {
    // There is no index buffer, so each quad writes six vertices starting at quad * 6.
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    const float frame[4][2] = {{u, v}, {u + f, v}, {u + f, v + f}, {u, v + f}};
    for (int i = 0; i < 6; ++i) {
      const size_t index = size_t(quad * 6 + i);
      const int corner = order[i];
      // Each vertex stores x, y, depth and 1/w as four floats.
      const float p[4] = {corners[corner].x, corners[corner].y, z, q};
      std::memcpy(position + index * size_t(positionPitch), p, sizeof(p));
      std::memcpy(diffuse + index * size_t(diffusePitch), &color, sizeof(color));
      std::memcpy(texture + index * size_t(texturePitch), frame[corner], sizeof(frame[corner]));
    }
  }
};

/// Draws the primitive's range with the shader; matrices sets the shader's parameters.
template <class Matrices>
void drawBatch(gr::Shader* shader, gr::Primitive* primitive, Matrices&& matrices) {
  primitive->setShader(shader);
  Visual::drawWithEffect(shader, primitive, matrices);
}

}  // namespace

int ParticleSystem::batchCapacity() const {
  const Description& d = *m_description;
  // The product is taken in double so that large counts cannot overflow an int. For example, 10
  // emissions of 200 give 2000 quads, capped at MAX_BATCH_PARTICLES; the result is never less than
  // 1.
  const double quads = double(d.systemMaxEmissions) * double(d.emissionMaxParticles);
  if (quads < 1.0) return 1;
  return quads < double(MAX_BATCH_PARTICLES) ? int(quads) : MAX_BATCH_PARTICLES;
}

// Fills and draws the primitive repeatedly, resuming at the emission and particle where the
// previous batch stopped. With capacity 100 and emissions of 80 and 50 particles, the first batch
// takes 80 and 20 and the second takes 30. write returns false for a skipped particle, which takes
// no slot.
template <class Prepare, class Write, class Finish>
void ParticleSystem::drawInBatches(gr::Primitive* primitive, Prepare&& prepare, Write&& write, Finish&& finish) {
  const int capacity = batchCapacity();
  int emission = 0, particle = 0;
  for (;;) {
    int quads = 0;
    {
      gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
      // prepare runs inside each lock, so the data pointers it takes belong to that lock.
      prepare();
      for (; emission < m_emissionCount && quads < capacity; ++emission, particle = 0) {
        const Emission& e = m_emissions[emission];
        for (; particle < e.particleCount && quads < capacity; ++particle)
          if (write(e.particles[particle], quads)) ++quads;
        // When the batch fills in the middle of an emission, the loop leaves without advancing, so
        // the next batch resumes at this particle.
        if (particle < e.particleCount) break;
      }
    }
    // finish runs after the lock's scope ends, so the primitive is drawn unlocked. A batch in
    // which every particle was skipped draws nothing.
    if (quads > 0) finish(quads);
    if (emission >= m_emissionCount) break;
  }
}

void ParticleSystem::render(gr::Context* context, Camera* camera, int priority) {
  const Description& d = *m_description;
  if (!d.shader || d.shader->priority() != priority || m_emissionCount == 0) return;
  // Drawing resets this counter, which keeps update from freezing the system.
  m_timeSinceRender = 0.f;
  switch (context->platform()) {
    case gr::Context::PLATFORM_GLES2:
      renderGLES2(context, camera);
      break;
    case gr::Context::PLATFORM_DX:
      renderDX(context, camera);
      break;
    case gr::Context::PLATFORM_N3D:
      renderN3D(context, camera);
      break;
    default:
      // The message is printed on every call for another platform, and nothing is drawn.
      lang::Debug::printf("Particle systems used but ParticleSystem::render() not implemented on this platform!\n");
      break;
  }
}

void ParticleSystem::renderGLES2(gr::Context* context, Camera* camera) {
  const Description& d = *m_description;
  gr::Shader* shader = d.shader;
  if (!shader) return;
  const ParticleView view = viewOf(context, camera, d.textureView, true);
  // The half sizes are used as divisors below, so a zero-sized viewport draws nothing.
  if (view.halfWidth <= 0.f || view.halfHeight <= 0.f) return;

  gr::VertexFormat format;
  format.addPosition(gr::VertexFormat::V4_32);
  format.addDiffuse(gr::VertexFormat::V4_8);
  format.addTextureCoordinate(gr::VertexFormat::V2_32);
  // The pool hands the buffer to others between draws: it is asked for again every time, never kept.
  const lang::Ptr<gr::Primitive> primitive =
      context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, batchCapacity() * 6, 0);
  primitive->setVertexRangeBegin(0);
  const math::float4x4 identity(1.f);
  VertexWriter out;

  drawInBatches(
      primitive, [&] { out.bind(primitive, gr::VertexFormat::DT_POSITION); },
      [&](const Particle& p, int quad) {
        ProjectedParticle s;
        if (!project(p, view, &s)) return false;
        math::float2 m = s.centre, a, b;
        if (s.stretched) {
          // Stretched corners are already in device units. With the centre on the k1–k3 diagonal,
          // the corners below come out as k2, k3, k1 + k3 - k2 and k1.
          m = (s.k1 + s.k3) * 0.5f;
          a = (s.k3 - s.k2) * 0.5f;
          b = (s.k2 - s.k1) * 0.5f;
        } else {
          // The half axes in pixels, then in device units.
          const float angle = p.rotation + view.viewAngle;
          if (angle != 0.f) {
            const float cosine = s.radius * std::cos(angle), sine = s.radius * std::sin(angle);
            // Pixels are divided by each half size separately, which keeps the quad square on
            // screen for any aspect ratio.
            a = math::float2(cosine / view.halfWidth, sine / view.halfHeight);
            b = math::float2(-sine / view.halfWidth, cosine / view.halfHeight);
          } else {
            a = math::float2(s.radius / view.halfWidth, 0.f);
            b = math::float2(0.f, s.radius / view.halfHeight);
          }
        }
        const math::float2 qv = a + b, rv = a - b;
        const math::float2 corners[4] = {m - rv, m + qv, m + rv, m - qv};
        float fu, fv;
        frameCorner(d, p.frame, &fu, &fv);
        out.quad(quad, corners, s.z, s.q, packedColor(p), fu, fv, d.frameSize);
        return true;
      },
      [&](int quads) {
        primitive->setVertexRangeEnd(quads * 6);
        // Positions are written already projected, so the projection matrix is identity.
        drawBatch(shader, primitive, [&] { shader->setMatrix(gr::Shader::PROJTM, identity); });
      });
}

void ParticleSystem::renderDX(gr::Context* context, Camera* camera) {
  const Description& d = *m_description;
  gr::Shader* shader = d.shader;
  if (!shader) return;
  const ParticleView view = viewOf(context, camera, d.textureView, false);

  // The primitive is made once and kept, sized for batchCapacity() at that first draw.
  if (!m_primitive) {
    gr::VertexFormat format;
    format.addTransformedPosition(gr::VertexFormat::V4_32);
    format.addDiffuse(gr::VertexFormat::V4_8);
    format.addTextureCoordinate(gr::VertexFormat::V2_32);
    m_primitive =
        context->createPrimitive(gr::Primitive::PRIM_TRI, format, batchCapacity() * 6, 0, gr::Context::USAGE_STATIC);
  }
  gr::Primitive* primitive = m_primitive;
  primitive->setVertexRangeBegin(0);
  // Device units to pixels, y downwards.
  auto pixels = [&view](const math::float2& ndc) {
    // Device x from -1 to 1 maps from left to right; y is flipped because pixel rows grow
    // downwards.
    return math::float2(view.centreX + view.halfWidth * ndc.x, view.centreY - view.halfHeight * ndc.y);
  };
  VertexWriter out;

  drawInBatches(
      primitive, [&] { out.bind(primitive, gr::VertexFormat::DT_POSITIONT); },
      [&](const Particle& p, int quad) {
        ProjectedParticle s;
        if (!project(p, view, &s)) return false;
        math::float2 m = pixels(s.centre), a, b;
        if (s.stretched) {
          const math::float2 k1 = pixels(s.k1), k2 = pixels(s.k2), k3 = pixels(s.k3);
          m = (k1 + k3) * 0.5f;
          a = (k3 - k2) * 0.5f;
          b = (k2 - k1) * 0.5f;
        } else {
          const float angle = p.rotation + view.viewAngle;
          const float cosine = s.radius * std::cos(angle), sine = s.radius * std::sin(angle);
          a = math::float2(cosine, sine);
          b = math::float2(-sine, cosine);
        }
        const math::float2 qv = a + b, rv = a - b;
        const math::float2 corners[4] = {m - qv, m + rv, m + qv, m - rv};
        float fu, fv;
        frameCorner(d, p.frame, &fu, &fv);
        out.quad(quad, corners, s.z, s.q, packedColor(p), fu, fv, d.frameSize);
        return true;
      },
      [&](int quads) {
        primitive->setVertexRangeEnd(quads * 6);
        // Transformed positions need no matrices.
        drawBatch(shader, primitive, [] {});
      });
}

void ParticleSystem::renderN3D(gr::Context* context, Camera* camera) {
  const Description& d = *m_description;
  gr::Shader* shader = d.shader;
  if (!shader) return;
  const ParticleView view = viewOf(context, camera, d.textureView, true);

  // This writer stores camera-space positions as 16-bit integers, with four vertices and six
  // indices per quad.
  const int capacity = batchCapacity();
  if (!m_primitive) {
    gr::VertexFormat format;
    format.addPosition(gr::VertexFormat::V3_16);
    format.addTextureCoordinate(gr::VertexFormat::V2_16);
    m_primitive = context->createPrimitive(gr::Primitive::PRIM_TRI, format, capacity * 4, capacity * 6,
                                           gr::Context::USAGE_STATIC);
    // Texture coordinates are stored multiplied by 4096, and the scale 1/4096 restores them; u =
    // 0.25 is stored as 1024.
    m_primitive->setVertexTextureCoordinateScaleBias(math::float4(1.f / 4096.f, 0.f, 0.f, 0.f));
  }
  gr::Primitive* primitive = m_primitive;
  primitive->setVertexRangeBegin(0);
  primitive->setIndexRangeBegin(0);
  const float f = d.frameSize;
  const math::float4x4 identity(1.f);
  unsigned char *positions = nullptr, *coordinates = nullptr;
  int positionPitch = 0, coordinatePitch = 0, indexPitch = 0;
  unsigned short* indices = nullptr;
  auto vertex = [&](int index, const math::float3& position, float u, float v) {
    const short xyz[3] = {toShort(position.x), toShort(position.y), toShort(position.z)};
    std::memcpy(positions + size_t(index) * size_t(positionPitch), xyz, sizeof(xyz));
    const short uv[2] = {toShort(u * 4096.f), toShort(v * 4096.f)};
    std::memcpy(coordinates + size_t(index) * size_t(coordinatePitch), uv, sizeof(uv));
  };

  drawInBatches(
      primitive,
      [&] {
        primitive->getVertexDataPtr(gr::VertexFormat::DT_POSITION, &positions, &positionPitch);
        primitive->getVertexDataPtr(gr::VertexFormat::DT_TEX0, &coordinates, &coordinatePitch);
        primitive->getIndexDataPtr(&indices, &indexPitch);
      },
      [&](const Particle& p, int quad) {
        const math::float3 c = view.view.transform(p.position);
        if (c.z < view.nearLimit) return false;
        const float h = p.size * 0.5f;
        const float angle = p.rotation + view.viewAngle;
        math::float3 a, b;
        // There are three orientations: along the velocity when stretched, in the plane of the
        // particle's basis turned by the angle, or facing the camera turned about its view axis.
        if (p.elasticity != 0.f) {
          a = view.view.rotate(p.velocity) * p.elasticity;
          b = math::normalize0(math::float3(-a.y, a.x, 0.f)) * h;
        } else if (d.particleAlignedToUserNormal) {
          math::float3 first = p.basis.getColumn(0), second = p.basis.getColumn(1);
          if (angle != 0.f) {
            // Turned about the basis' third column.
            const float cosine = std::cos(angle), sine = std::sin(angle);
            const math::float3 turned = first * cosine + second * sine;
            second = second * cosine - first * sine;
            first = turned;
          }
          a = view.view.rotate(first) * h;
          b = view.view.rotate(second) * h;
        } else {
          const float cosine = std::cos(angle), sine = std::sin(angle);
          a = math::float3(h * cosine, h * sine, 0.f);
          b = math::float3(-h * sine, h * cosine, 0.f);
        }
        float fu, fv;
        frameCorner(d, p.frame, &fu, &fv);
        const int base = quad * 4;
        vertex(base + 0, c - a + b, fu, fv);
        vertex(base + 1, c + a + b, fu + f, fv);
        vertex(base + 2, c + a - b, fu + f, fv + f);
        vertex(base + 3, c - a - b, fu, fv + f);
        // Two triangles, 0, 2, 1 and 0, 3, 2, cover the quad's four vertices.
        static const unsigned short corners[6] = {0, 2, 1, 0, 3, 2};
        for (int i = 0; i < 6; ++i) indices[quad * 6 + i] = static_cast<unsigned short>(base + corners[i]);
        return true;
      },
      [&](int quads) {
        primitive->setIndexRangeEnd(quads * 6);
        primitive->setVertexRangeEnd(quads * 4);
        drawBatch(shader, primitive, [&] {
          // Positions are already in camera space, so the world and view matrices are identity.
          shader->setMatrix(gr::Shader::WORLDTM, identity);
          shader->setMatrix(gr::Shader::VIEWTM, identity);
        });
      });
}

// Matches are exact and case-sensitive; any other text gives UNSET.
ParticleSystem::KillType ParticleSystem::toKillType(const char* text) {
  if (!strcmp(text, "NONE")) return KillType::NONE;
  if (!strcmp(text, "OLDEST")) return KillType::OLDEST;
  if (!strcmp(text, "RANDOM")) return KillType::RANDOM;
  return KillType::UNSET;
}

ParticleSystem::AnimationType ParticleSystem::toAnimationType(const char* text) {
  if (!strcmp(text, "LOOP")) return AnimationType::LOOP;
  if (!strcmp(text, "LIFE")) return AnimationType::LIFE;
  if (!strcmp(text, "RANDOM")) return AnimationType::RANDOM;
  return AnimationType::UNSET;
}

ParticleSystem::ViewType ParticleSystem::toViewType(const char* text) {
  if (!strcmp(text, "CAMERAUP")) return ViewType::CAMERAUP;
  if (!strcmp(text, "WORLDUP")) return ViewType::WORLDUP;
  return ViewType::UNSET;
}

// Maps enum values 0..2 back to the words the parser accepts; any other value gives an empty
// string.
const char* ParticleSystem::toString(KillType type) {
  static const char* const words[] = {"NONE", "OLDEST", "RANDOM"};
  const int i = int(type);
  return i >= 0 && i < 3 ? words[i] : "";
}

const char* ParticleSystem::toString(AnimationType type) {
  static const char* const words[] = {"LOOP", "LIFE", "RANDOM"};
  const int i = int(type);
  return i >= 0 && i < 3 ? words[i] : "";
}

const char* ParticleSystem::toString(ViewType type) {
  static const char* const words[] = {"CAMERAUP", "WORLDUP"};
  const int i = int(type);
  return i >= 0 && i < 2 ? words[i] : "";
}

}  // namespace hgr
