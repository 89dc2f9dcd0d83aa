// Particle description files: the property text read into a description, the check, the template written
// from a description that passed and read back, and a short simulation, which must hold no more particles
// than a system may.

#include <hgr/ParticleSystem.h>
#include <hgr/ParticleSystemDescription.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  using Description = hgr::ParticleSystem::Description;
  lang::Ptr<Description> d = new Description();
  try {
    io::ByteArrayInputStream in(data, static_cast<int>(size));
    d->read(&in);
    d->check("fuzz.prs");
  } catch (const lang::Throwable&) {
    return 0;
  }

  io::ByteArrayOutputStream out;
  d->write(&out);
  lang::Ptr<Description> back = new Description();
  io::ByteArrayInputStream written(out.array().data(), out.size());
  try {
    back->read(&written);
    back->check("written.prs");
  } catch (const lang::Throwable&) {
    abort();  // the template of a valid description must read back
  }

  // A system holds at most MAX_PARTICLES whatever its limits. A full emission that rebirths its oldest
  // particle looks through all of them for each one due, so systems with large emissions are not simulated.
  srand(1);
  lang::Ptr<hgr::ParticleSystem> system = new hgr::ParticleSystem(d);
  if (system->emissionParticleLimit() <= 512) {
    for (int i = 0; i < 8; ++i) {
      system->update(0.25f);
      if (system->particles() > hgr::ParticleSystem::MAX_PARTICLES) abort();
    }
    system->restart();
    system->update(1e30f);
  }
  return 0;
}
