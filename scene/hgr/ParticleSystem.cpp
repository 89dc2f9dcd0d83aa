#include <gr/Context.h>
#include <gr/Primitive.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cmath>
#include <cstring>

namespace hgr {

namespace {

const float DEGREES_TO_RADIANS = 0.017453292f;

// The side of the square frame grid of a texture with that many frames.
int gridSide(int frames) {
  int side = int(std::sqrt(double(frames)) + 0.5);
  if (side < 1) side = 1;
  return side;
}

// The frames of the description's texture; a description that was never checked may hold any number.
int frameCount(const ParticleSystem::Description& d) {
  if (d.textureFrames < 1) return 1;
  return d.textureFrames < ParticleSystem::Description::MAX_FRAMES ? d.textureFrames
                                                                   : ParticleSystem::Description::MAX_FRAMES;
}

// 1 / lifeTime, or 0 for a life time too close to 0 to divide by: such a particle keeps its start values
// instead of racing to infinity.
float inverseLifeTime(float lifeTime) { return std::fabs(lifeTime) >= lang::Float::MIN_VALUE ? 1.f / lifeTime : 0.f; }

}  // namespace

ParticleSystem::ParticleSystem(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
                               const lang::String& texturePath, const lang::String& shaderPath)
    : m_description(new Description()) {
  initState();
  setClassId(PARTICLESYSTEM_CLASS);
  load(context, fileName, manager, texturePath, shaderPath);
}

ParticleSystem::ParticleSystem(Description* description) : m_description(description) {
  initState();
  setUserNormal(m_description->particleUserNormal);
  setClassId(PARTICLESYSTEM_CLASS);
  reset();
}

ParticleSystem::ParticleSystem(const ParticleSystem& other) : Visual(other), m_description(other.m_description) {
  initState();
  m_delay = other.m_delay;
  m_parentVelocity = other.m_parentVelocity;
  m_userBasis = other.m_userBasis;
  setClassId(PARTICLESYSTEM_CLASS);
  reset();
  m_userBasis = other.m_userBasis;
}

ParticleSystem::~ParticleSystem() {}

void ParticleSystem::initState() {
  m_emissionCount = 0;
  m_time = 0.f;
  m_timeSinceRender = -lang::Float::MAX_VALUE;
  m_emissionAccumulator = 0.f;
  m_stopTime = 0.f;
  m_lifeTime = 0.f;
  m_delay = 0.f;
  m_parentVelocity = math::float3();
  m_userBasis = math::float3x3(1.f);
}

Node* ParticleSystem::clone() const { return new ParticleSystem(*this); }

void ParticleSystem::render(gr::Context*, Camera*, int priority) {
  if (!m_description->shader || m_description->shader->priority() != priority || m_emissionCount == 0) return;
  m_timeSinceRender = 0.f;
}

void ParticleSystem::getShaders(lang::Array<gr::Shader*>& shaders) { shaders.add(m_description->shader.ptr()); }

void ParticleSystem::computeBound() {}

void ParticleSystem::setUserNormal(const math::float3& normal) { m_userBasis.generateOrthonormalBasisFromZ(normal); }

int ParticleSystem::particles() const {
  int n = 0;
  for (int i = 0; i < m_emissionCount; ++i) n += m_emissions[i].particleCount;
  return n;
}

int ParticleSystem::log2i(int n) {
  int halvings = 0;
  for (; n > 1; n >>= 1) ++halvings;
  return halvings;
}

void ParticleSystem::refreshCachedValues() {
  Description& d = *m_description;
  const int maxEmissions = d.systemMaxEmissions > 0 ? d.systemMaxEmissions : 0;
  const int maxParticles = d.emissionMaxParticles > 0 ? d.emissionMaxParticles : 0;
  m_emissionCount = 0;
  if (m_emissions.size() < maxEmissions) m_emissions.resize(maxEmissions);
  // Reserving every slot of a system at the limits would take gigabytes; those grow as they launch.
  const bool reserve = double(maxEmissions) * double(maxParticles) <= double(MAX_RESERVED_PARTICLES);
  for (int i = 0; i < m_emissions.size(); ++i) {
    Emission& emission = m_emissions[i];
    emission.particleCount = 0;
    if (reserve && emission.particles.size() < maxParticles) emission.particles.resize(maxParticles);
  }

  const int frames = frameCount(d);
  const int side = gridSide(frames);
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
  m_stopTime = d.systemStopTime.getRandomFloat();
  m_lifeTime = d.systemLifeTime.getRandomFloat();
  setUserNormal(d.particleUserNormal);
  m_emissionCount = 0;
}

void ParticleSystem::reset() {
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
  emission.particleCount = 0;
}

void ParticleSystem::launchParticle(Particle& p, const Emission& emission, const math::float3x4& world) {
  const Description& d = *m_description;
  p.age = 0.f;
  p.lifeTime = d.particleLifeTime.getRandomFloat();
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
  p.frame = d.textureAnimation == AnimationType::RANDOM ? rand() % frames : 0;

  p.velocity = world.rotate(d.particleStartVelocity.getRandomFloat3() + d.wind) + m_parentVelocity;
  p.position = world.transform(d.particleStartPosition.getRandomFloat3() + emission.position);
  p.basis = m_userBasis;
}

void ParticleSystem::update(float dt) {
  const Description& d = *m_description;
  m_time += dt;
  if (m_time < m_delay) return;
  // A system that has not been drawn for over a second of updates is frozen until it is drawn again.
  if (!d.particleUpdateAlways && m_emissionCount > 0 && m_timeSinceRender > 1.f && particles() > 0) return;
  m_timeSinceRender += dt;

  killOld(m_emissions, m_emissionCount);
  for (int i = 0; i < m_emissionCount; ++i) killOld(m_emissions[i].particles, m_emissions[i].particleCount);

  const int maxEmissions = d.systemMaxEmissions;
  if (m_stopTime < 0.f || m_time - m_delay < m_stopTime) {
    m_emissionAccumulator += d.systemRate.getRandomFloat() * dt;
    if (m_emissionAccumulator < 0.f)
      m_emissionAccumulator = 0.f;
    else if (m_emissionAccumulator > float(maxEmissions))
      m_emissionAccumulator = float(maxEmissions);
    for (; m_emissionAccumulator >= 1.f; m_emissionAccumulator -= 1.f) {
      Emission* emission = getNew(m_emissions, m_emissionCount, maxEmissions, d.systemLimitKill);
      if (emission) launchEmission(*emission);
    }
  }

  const float frameTime =
      d.textureFrameRate > lang::Float::MIN_VALUE ? 1.f / d.textureFrameRate : lang::Float::MAX_VALUE;
  const int frames = frameCount(d);
  const float gravity = d.gravity;
  math::float3 boundMin(MAX_BOUND, MAX_BOUND, MAX_BOUND);
  math::float3 boundMax(-MAX_BOUND, -MAX_BOUND, -MAX_BOUND);
  const math::float3x4 world = worldTransform();
  const int maxParticles = d.emissionMaxParticles;

  for (int e = 0; e < m_emissionCount; ++e) {
    Emission& emission = m_emissions[e];
    emission.age += dt;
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
      if (!(frameTime > std::fmod(p.age, frameTime) + dt)) {
        // A frame boundary of the particle's age is crossed in this step.
        switch (d.textureAnimation) {
          case AnimationType::LOOP:
            p.frame = (p.frame + 1) % frames;
            break;
          case AnimationType::LIFE:
            // An immortal particle has no life to spread its frames over: it keeps its frame.
            if (p.lifeTime > 0.f) {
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
      p.velocity.y += dt * gravity;
      p.size += dt * p.sizeRate;
      p.color += p.colorRate * dt;
      p.alpha += dt * p.alphaRate;
      p.position += p.velocity * dt;
      p.age += dt;
      p.rotation += dt * p.rotationSpeed;
      p.rotationSpeed += dt * p.rotationAcceleration;

      const math::float3 extent(p.size, p.size, p.size);
      const math::float3 low = p.position - extent;
      const math::float3 high = p.position + extent;
      for (int axis = 0; axis < 3; ++axis) {
        if (low[axis] < boundMin[axis]) boundMin[axis] = low[axis];
        if (high[axis] > boundMax[axis]) boundMax[axis] = high[axis];
      }
    }
  }
  setBoundBoxWorld(boundMin, boundMax);
}

void ParticleSystem::load(gr::Context* context, const lang::String& fileName, ResourceManager* manager,
                          const lang::String& texturePath, const lang::String& shaderPath) {
  setName(fileName);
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
  if (!d.shader)
    lang::throwError(
        io::IOException(lang::Format("Shader {0} of particle system {1} not found", d.shaderName, fileName)));
  d.shader->setTexture("BASEMAP", d.texture);
  reset();
}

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
