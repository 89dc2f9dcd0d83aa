#include <gr/GraphicsException.h>
#include <hgr/TransformAnimation.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <cmath>

using gr::VertexFormat;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::quaternion;

namespace hgr {

namespace {

/// Seconds that keys running at rate cover; 0 without keys or for a rate of 0.
float durationOf(const KeyframeSequence* keys, int rate) {
  if (!keys || rate == 0) return 0.f;
  return float(keys->keys()) / float(rate);
}

/// Stores values (srcFormat) as the key at index of seq so that the key decodes to them. A sequence whose
/// scale cannot be inverted (0 after packing constant keys) decodes every key to its bias whatever is stored;
/// it is first turned into scale 1 with every stored value 0, which decodes each key exactly as before.
void storeDecoded(KeyframeSequence* seq, int index, const void* values, int pitch, VertexFormat::DataFormat srcFormat) {
  float s = seq->scale();
  if (!(s != 0.f && std::isfinite(1.f / s))) {
    std::fill(seq->data(), seq->data() + seq->dataSize(), (unsigned char)0);
    seq->setScale(1.f);
    s = 1.f;
  }
  const float inv = 1.f / s;
  seq->setKeyframe(index, values, pitch, srcFormat, inv, seq->bias() * -inv, 1);
}

/// Scales the x, y and z of every key of anim by factor; times stay.
void scaleValues(TransformAnimation::Float3Anim* anim, float factor) {
  if (!anim) return;
  for (float4& key : anim->keys()) key = float4(key.xyz() * factor, key.w);
}

// Key reduction of one channel. Per component: the decoded values v[0..n-1] of the input keys at times k / r.

const float D1_LIMIT = 0.001f;
const float D2_LIMIT = 0.0001f;

int signOf(float a) { return a < 0.f ? -1 : 1; }

/// True when the first or second differences at k and at next tell that the motion changes character.
bool isFeature(float d1k, float d1n, float d2k, float d2n) {
  if (signOf(d1k) != signOf(d1n)) return true;
  if (std::fabs(d1k) < D1_LIMIT && std::fabs(d1n) > D1_LIMIT) return true;
  if (std::fabs(d1k) > D1_LIMIT && std::fabs(d1n) < D1_LIMIT) return true;
  if (signOf(d2k) != signOf(d2n)) return true;
  if (std::fabs(d2k) < D2_LIMIT && std::fabs(d2n) > D2_LIMIT) return true;
  if (std::fabs(d2k) > D2_LIMIT && std::fabs(d2n) < D2_LIMIT) return true;
  return false;
}

/// Inserts (time, value) into the time-sorted selection before the first key with a greater time.
void insertSelected(lang::Array<float>& times, lang::Array<float>& values, float time, float value) {
  int at = times.size();
  while (at > 0 && times[at - 1] > time) --at;
  times.add(0.f);
  values.add(0.f);
  for (int i = times.size() - 1; i > at; --i) {
    times[i] = times[i - 1];
    values[i] = values[i - 1];
  }
  times[at] = time;
  values[at] = value;
}

/// The times one component keeps: the first key, the keys where the motion changes character, the end key
/// one interval after the last key, then up to budget keys where the linear approximation is worst. n >= 2.
void selectTimes(const float* v, int n, float rate, int budget, lang::Array<float>& out) {
  lang::Array<float> d1(n, 0.f), d2(n, 0.f);
  for (int k = 1; k < n; ++k) d1[k] = v[k] - v[k - 1];
  for (int k = 1; k < n; ++k) d2[k] = d1[k] - d1[k - 1];

  lang::Array<float> times, values;
  times.add(0.f);
  values.add(v[0]);
  for (int k = 1; k < n; ++k) {
    const int next = (k + 1) % n;  // the last key is compared with key 0, whose differences are 0
    if (isFeature(d1[k], d1[next], d2[k], d2[next])) {
      times.add(float(k) / rate);
      values.add(v[k]);
    }
  }
  times.add(float(n) / rate);
  values.add(std::fabs(v[n - 1] - v[n - 2]) < std::fabs(v[n - 1] - v[0]) ? v[n - 1] : v[0]);

  for (int pass = 0; pass < budget; ++pass) {
    // The selection's times rise strictly, so one pointer walks along with the rising key times.
    int best = -1;
    float bestError = 0.f;
    int j = 0;
    const int m = times.size();
    for (int k = 0; k < n; ++k) {
      const float t = float(k) / rate;
      while (j + 1 < m && times[j + 1] <= t) ++j;
      float approx = values[m - 1];
      if (j + 1 < m && times[j] <= t)
        approx = values[j] + (values[j + 1] - values[j]) * (t - times[j]) / (times[j + 1] - times[j]);
      const float error = std::fabs(approx - v[k]);
      if (error > bestError) {
        best = k;
        bestError = error;
      }
    }
    if (best < 0) break;
    insertSelected(times, values, float(best) / rate, v[best]);
  }
  for (float t : times) out.add(t);
}

/// The input curve of one component at time s: linear between the keys, the last key from its time on.
float sampleInput(const float* v, int n, float rate, float s) {
  if (n < 2) return v[0];
  double guess = std::floor(double(s) * rate);
  int j = guess < 0.0 ? 0 : (guess > n - 1 ? n - 1 : int(guess));
  while (j > 0 && float(j) / rate > s) --j;
  while (j < n - 1 && float(j + 1) / rate <= s) ++j;
  const float tj = float(j) / rate;
  if (j < n - 1 && tj <= s) {
    const float tn = float(j + 1) / rate;
    return v[j] + (v[j + 1] - v[j]) * (s - tj) / (tn - tj);
  }
  return v[n - 1];
}

/// The time-stamped keys that replace the equally spaced keys of seq (rate keys per second).
lang::Ptr<TransformAnimation::Float3Anim> reduceChannel(const KeyframeSequence& seq, int rate, float ratio) {
  lang::Ptr<TransformAnimation::Float3Anim> anim = new TransformAnimation::Float3Anim();
  const int n = seq.keys();
  if (n == 0) return anim;
  lang::Array<float> v[3];
  for (int c = 0; c < 3; ++c) v[c].resize(n, 0.f);
  for (int k = 0; k < n; ++k) {
    const float4 key = seq.getKeyframe(k);
    for (int c = 0; c < 3; ++c) v[c][k] = key[c];
  }
  // A single key, and keys at a rate of 0 (which never get past the first key), become one key at time 0.
  if (n < 2 || rate == 0) {
    anim->keys().add(float4(v[0][0], v[1][0], v[2][0], 0.f));
    return anim;
  }

  const double wanted = double(n) * double(ratio);
  const int budget = wanted >= n ? n : (wanted > 0.0 ? int(wanted) : 0);
  const float r = float(rate);
  lang::Array<float> times;
  for (int c = 0; c < 3; ++c) selectTimes(v[c].data(), n, r, budget, times);
  std::sort(times.begin(), times.end());
  float* end = std::unique(times.begin(), times.end());
  for (float* s = times.begin(); s != end; ++s)
    anim->keys().add(float4(sampleInput(v[0].data(), n, r, *s), sampleInput(v[1].data(), n, r, *s),
                            sampleInput(v[2].data(), n, r, *s), *s));
  return anim;
}

}  // namespace

float3 TransformAnimation::Float3Anim::sample(float time, int behaviour) const {
  const int k = m_keys.size();
  if (k == 0) return float3(0.f, 0.f, 0.f);
  if (k == 1) return m_keys[0].xyz();
  const float last = m_keys[k - 1].w;
  if (time >= last) {
    if (behaviour == STOP) return m_keys[k - 1].xyz();
    time = std::fmod(time, last);
  }
  // The interval holding time: found by bisection in sorted keys, by a scan when the keys are out of order.
  const float4* found =
      std::upper_bound(m_keys.begin(), m_keys.end(), time, [](float t, const float4& key) { return t < key.w; });
  int i = int(found - m_keys.begin()) - 1;
  if (!(i >= 0 && i <= k - 2 && m_keys[i].w <= time && time < m_keys[i + 1].w)) {
    i = 0;
    while (i <= k - 2 && !(m_keys[i].w <= time && time < m_keys[i + 1].w)) ++i;
    if (i > k - 2) return m_keys[k - 1].xyz();
  }
  const float4& a = m_keys[i];
  const float4& b = m_keys[i + 1];
  const float u = (time - a.w) / (b.w - a.w);
  return a.xyz() + (b.xyz() - a.xyz()) * u;
}

TransformAnimation::TransformAnimation(BehaviourType behaviour, KeyframeSequence* position, KeyframeSequence* rotation,
                                       KeyframeSequence* scale, int positionRate, int rotationRate, int scaleRate)
    : m_endTime(0.f),
      m_position(position),
      m_rotation(rotation),
      m_scale(scale),
      m_positionRate((unsigned char)positionRate),
      m_rotationRate((unsigned char)rotationRate),
      m_scaleRate((unsigned char)scaleRate),
      m_endBehaviour((unsigned char)behaviour) {
  m_endTime = m_position ? durationOf(m_position, m_positionRate) : durationOf(m_rotation, m_rotationRate);
}

TransformAnimation::TransformAnimation(BehaviourType behaviour, Float3Anim* position, KeyframeSequence* rotation,
                                       Float3Anim* scale, int positionRate, int rotationRate, int scaleRate,
                                       float endTime)
    : m_endTime(endTime),
      m_rotation(rotation),
      m_positionRate((unsigned char)positionRate),
      m_rotationRate((unsigned char)rotationRate),
      m_scaleRate((unsigned char)scaleRate),
      m_endBehaviour((unsigned char)behaviour),
      m_positionTimeKeys(position),
      m_scaleTimeKeys(scale) {}

TransformAnimation::TransformAnimation(BehaviourType behaviour, int positionKeys, int rotationKeys, int scaleKeys,
                                       int positionRate, int rotationRate, int scaleRate)
    : m_endTime(0.f),
      m_positionRate((unsigned char)positionRate),
      m_rotationRate((unsigned char)rotationRate),
      m_scaleRate((unsigned char)scaleRate),
      m_endBehaviour((unsigned char)behaviour) {
  m_position = new KeyframeSequence(positionKeys, VertexFormat::V3_32);
  m_rotation = new KeyframeSequence(rotationKeys, VertexFormat::V4_32);
  for (int i = 0; i < rotationKeys; ++i) m_rotation->setKeyframe(i, float4(0.f, 0.f, 0.f, 1.f));
  if (scaleKeys > 0) {
    m_scale = new KeyframeSequence(scaleKeys, VertexFormat::V3_32);
    for (int i = 0; i < scaleKeys; ++i) m_scale->setKeyframe(i, float4(1.f, 1.f, 1.f, 0.f));
  }
  m_endTime = durationOf(m_position, m_positionRate);
}

TransformAnimation::~TransformAnimation() {
  m_scaleTimeKeys = nullptr;
  m_positionTimeKeys = nullptr;
  m_scale = nullptr;
  m_rotation = nullptr;
  m_position = nullptr;
}

void TransformAnimation::setEndTime(float time) {
  m_endTime = time;
  KeyframeSequence* const channels[3] = {m_position, m_rotation, m_scale};
  const int rates[3] = {m_positionRate, m_rotationRate, m_scaleRate};
  for (int i = 0; i < 3; ++i) {
    KeyframeSequence* seq = channels[i];
    if (!seq) continue;
    const float x = float(rates[i]) * time + 0.5f;
    if (!(x < float(seq->keys()))) continue;  // also NaN: never lengthened
    const int keep = x < 0.f ? 1 : int(x) + 1;
    if (keep < seq->keys()) seq->setKeys(keep);
  }
}

int TransformAnimation::positionKeys() const {
  if (m_position) return m_position->keys();
  return m_positionTimeKeys ? m_positionTimeKeys->keys().size() : 0;
}

int TransformAnimation::rotationKeys() const { return m_rotation ? m_rotation->keys() : 0; }

int TransformAnimation::scaleKeys() const {
  if (m_scale) return m_scale->keys();
  return m_scaleTimeKeys ? m_scaleTimeKeys->keys().size() : 0;
}

float3 TransformAnimation::getPositionKey(int index) const {
  float3 v;
  m_position->getKeyframe(index, &v, int(sizeof(float3)), VertexFormat::V3_32, 1);
  return v;
}

quaternion TransformAnimation::getRotationKey(int index) const {
  float4 v;
  m_rotation->getKeyframe(index, &v, int(sizeof(float4)), VertexFormat::V4_32, 1);
  return quaternion(v.x, v.y, v.z, v.w);
}

float3 TransformAnimation::getScaleKey(int index) const {
  float3 v;
  m_scale->getKeyframe(index, &v, int(sizeof(float3)), VertexFormat::V3_32, 1);
  return v;
}

void TransformAnimation::setPositionKey(int index, const float3& value) {
  storeDecoded(m_position, index, &value, int(sizeof(float3)), VertexFormat::V3_32);
}

void TransformAnimation::setRotationKey(int index, const quaternion& value) {
  const float4 v(value.x, value.y, value.z, value.w);
  storeDecoded(m_rotation, index, &v, int(sizeof(float4)), VertexFormat::V4_32);
}

void TransformAnimation::setScaleKey(int index, const float3& value) {
  storeDecoded(m_scale, index, &value, int(sizeof(float3)), VertexFormat::V3_32);
}

float3 TransformAnimation::evalSequence(const KeyframeSequence* keys, int rate, float time) const {
  int frames[4];
  float u = 0.f;
  math::InterpolationUtil::getFrame(time, math::InterpolationUtil::BehaviourType(m_endBehaviour), keys->keys(),
                                    float(rate), frames, &u);
  float3 k[4];
  for (int i = 0; i < 4; ++i) keys->getKeyframe(frames[i], &k[i], int(sizeof(float3)), VertexFormat::V3_32, 1);
  float3 out;
  math::InterpolationUtil::interpolateVectorCatmullRom(3, u, &k[0].x, &k[1].x, &k[2].x, &k[3].x, &out.x);
  return out;
}

void TransformAnimation::eval(float time, float3* position, quaternion* rotation, float3* scale) const {
  if (m_position && m_position->keys() > 0)
    *position = evalSequence(m_position, m_positionRate, time);
  else if (!m_position && m_positionTimeKeys)
    *position = m_positionTimeKeys->sample(time, m_endBehaviour);
  else
    *position = float3(0.f, 0.f, 0.f);

  if (rotationKeys() > 0) {
    int frames[4];
    float u = 0.f;
    math::InterpolationUtil::getFrame(time, math::InterpolationUtil::BehaviourType(m_endBehaviour), m_rotation->keys(),
                                      float(m_rotationRate), frames, &u);
    const quaternion q1 = getRotationKey(frames[1]);
    quaternion q2 = getRotationKey(frames[2]);
    if (q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w < 0.f) q2 = q2 * -1.f;
    *rotation = q1.slerp(u, q2).normalize();
  } else {
    *rotation = quaternion();
  }

  if (scaleKeys() < 1)
    *scale = float3(1.f, 1.f, 1.f);
  else if (m_scale)
    *scale = evalSequence(m_scale, m_scaleRate, time);
  else
    *scale = m_scaleTimeKeys->sample(time, m_endBehaviour);
}

void TransformAnimation::eval(float time, float3x4* transform) const {
  float3 position, scale;
  quaternion rotation;
  eval(time, &position, &rotation, &scale);
  *transform = float3x4(rotation, position, scale);
  if (!transform->finite()) *transform = float3x4(0.f);
}

float3 TransformAnimation::getLinearVelocity(float time) const {
  if (positionKeys() < 2 || m_positionRate == 0) return float3(0.f, 0.f, 0.f);
  const float r = float(m_positionRate);
  if (m_position) {
    const int n = m_position->keys();
    // The key interval at time, wrapped into 0..n-1 also for negative and huge times.
    const float whole = std::trunc(r * time);
    int d = std::isfinite(whole) ? int(std::fmod(whole, float(n))) : 0;
    if (d < 0) d += n;
    if (d + 1 < n) return (getPositionKey(d + 1) - getPositionKey(d)) * r;
    return (getPositionKey(d) - getPositionKey(d - 1)) * r;
  }
  return (m_positionTimeKeys->sample(time + 1.f / r, m_endBehaviour) -
          m_positionTimeKeys->sample(time, m_endBehaviour)) *
         r;
}

void TransformAnimation::scale(float factor) {
  for (KeyframeSequence* seq : {m_position.ptr(), m_scale.ptr()}) {
    if (!seq) continue;
    seq->setScale(seq->scale() * factor);
    seq->setBias(seq->bias() * factor);
  }
  scaleValues(m_positionTimeKeys, factor);
  scaleValues(m_scaleTimeKeys, factor);
}

void TransformAnimation::rotate(const float3x3& m) {
  if (m_rotation)
    for (int i = 0; i < m_rotation->keys(); ++i) setRotationKey(i, quaternion(m * float3x3(getRotationKey(i))));
  if (m_position)
    for (int i = 0; i < m_position->keys(); ++i) setPositionKey(i, m.rotate(getPositionKey(i)));
  if (m_positionTimeKeys)
    for (float4& key : m_positionTimeKeys->keys()) key = float4(m.rotate(key.xyz()), key.w);
}

void TransformAnimation::removeRedundantKeys() {
  if (m_position) m_position->removeRedundantKeys();
  if (m_rotation) m_rotation->removeRedundantKeys();
  if (m_scale) m_scale->removeRedundantKeys();
}

void TransformAnimation::optimize(float ratio) {
  removeRedundantKeys();
  if (m_position) {
    m_positionTimeKeys = reduceChannel(*m_position, m_positionRate, ratio);
    m_position = nullptr;
  }
  if (m_scale) {
    m_scaleTimeKeys = reduceChannel(*m_scale, m_scaleRate, ratio);
    m_scale = nullptr;
  }
}

bool TransformAnimation::isFinite(const Float3Anim* anim) {
  if (!anim) return true;
  for (const float4& key : anim->keys())
    if (!key.finite()) return false;
  return true;
}

TransformAnimation::BehaviourType TransformAnimation::toBehaviour(const lang::String& text) {
  static const char* const NAMES[] = {"REPEAT", "OSCILLATE", "RESET", "STOP"};
  const lang::String upper = text.toUpperCase();
  for (int i = 0; i < 4; ++i)
    if (upper.compare(NAMES[i]) == 0) return BehaviourType(i);
  lang::throwError(gr::GraphicsException(lang::Format("Invalid animation end behavior: {0}", text)));
}

float evalBezier4(float t, const float* p) {
  const float c = 3.f * (p[1] - p[0]);
  const float b = 3.f * (p[2] - p[1]) - c;
  const float a = p[3] - p[0] - c - b;
  return ((a * t + b) * t + c) * t + p[0];
}

}  // namespace hgr
