#include <math/InterpolationUtil.h>

#include <algorithm>
#include <cmath>

namespace math {

namespace {

// Scratch components per block of interpolateVectorCatmullRom.
const int SCRATCH = 16;

// x mod m in [0, m): negative times continue the cycle backwards; a NaN (also from an infinite x) gives 0.
float wrap(float x, float m) {
  float g = std::fmod(x, m);
  if (g < 0.f) g += m;
  if (!(g >= 0.f && g < m)) g = 0.f;  // NaN, or -tiny + m rounded up to m
  return g;
}

}  // namespace

void InterpolationUtil::getFrame(float time, BehaviourType behaviour, int keyCount, float rate, int* frames,
                                 float* fraction) {
  float f = 0.f;
  if (keyCount <= 1) {
    frames[0] = frames[1] = frames[2] = frames[3] = 0;
  } else {
    const float x = time * rate;
    const long long n = keyCount;
    switch (behaviour) {
      case OSCILLATE: {
        // The keys run 0, 1, ..., n - 1, n - 1, ..., 1, 0, 0, 1, ...: position j of the 2n cycle shows key j
        // on the way out and key 2n - 1 - j on the way back.
        const long long m = 2 * n;
        const float g = wrap(x, static_cast<float>(m));
        f = g - std::floor(g);
        const long long i = static_cast<long long>(g);
        for (int k = 0; k < 4; ++k) {
          const long long j = (i + m - 1 + k) % m;
          frames[k] = static_cast<int>(j < n ? j : m - 1 - j);
        }
        break;
      }
      case RESET:
      case STOP: {
        // Before the start the first key holds (a NaN time counts as 0); from n + 2 on every index is past
        // the end, so larger times need no exact integer.
        const double clamped = x > 0.f ? std::min(static_cast<double>(x), static_cast<double>(n) + 2.0) : 0.0;
        const long long i = static_cast<long long>(clamped);
        if (i < n)
          f = static_cast<float>(clamped - std::floor(clamped));
        else
          f = behaviour == STOP ? 1.f : 0.f;
        for (int k = 0; k < 4; ++k) {
          const long long j = i - 1 + k;
          if (j >= 0 && j < n)
            frames[k] = static_cast<int>(j);
          else
            frames[k] = behaviour == STOP ? static_cast<int>(j < 0 ? 0 : n - 1) : 0;
        }
        break;
      }
      default: {  // REPEAT, and any other value
        const float g = wrap(x, static_cast<float>(n));
        f = g - std::floor(g);
        const long long i = std::min(static_cast<long long>(g), n - 1);
        frames[0] = static_cast<int>((n - 1 + i) % n);
        frames[1] = static_cast<int>(i);
        frames[2] = static_cast<int>((i + 1) % n);
        frames[3] = static_cast<int>((i + 2) % n);
        break;
      }
    }
  }
  if (fraction) *fraction = f;
}

void InterpolationUtil::interpolateVectorCatmullRom(int n, float t, const float* k0, const float* k1, const float* k2,
                                                    const float* k3, float* out) {
  const float t2 = t * t;
  const float t3 = t * t2;
  const float a = t3 + t3 - 3.f * t2;
  const float h00 = a + 1.f;
  const float h01 = -a;
  const float h10 = t3 - 2.f * t2 + t;
  const float h11 = t3 - t2;
  float m0[SCRATCH], m1[SCRATCH];
  for (int base = 0; base < n; base += SCRATCH) {
    const int count = std::min(SCRATCH, n - base);
    for (int i = 0; i < count; ++i) {
      m0[i] = (k2[base + i] - k0[base + i]) * .5f;
      m1[i] = (k3[base + i] - k1[base + i]) * .5f;
    }
    for (int i = 0; i < count; ++i) out[base + i] = h01 * k2[base + i] + h00 * k1[base + i] + h10 * m0[i] + h11 * m1[i];
  }
}

const char* InterpolationUtil::toString(BehaviourType behaviour) {
  switch (behaviour) {
    case REPEAT:
      return "REPEAT";
    case OSCILLATE:
      return "OSCILLATE";
    case RESET:
      return "RESET";
    case STOP:
      return "STOP";
  }
  return "INVALID";
}

}  // namespace math
