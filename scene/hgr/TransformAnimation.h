#pragma once
// The animated transform of one node: a position, a rotation and a scale channel evaluated at a time in
// seconds. A channel holds either equally spaced keys in a KeyframeSequence played at a key rate (keys per
// second; Catmull-Rom for position and scale, slerp for rotation) or, for position and scale, a list of
// time-stamped keys (Float3Anim, linear between keys) as key reduction and compact scene files make them.
// After the last key the animation follows its end behaviour.

#include <hgr/KeyframeSequence.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/InterpolationUtil.h>
#include <math/float3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/quaternion.h>

namespace hgr {

class TransformAnimation : public lang::Object {
 public:
  /// What happens after the last key; the values of math::InterpolationUtil::BehaviourType.
  enum BehaviourType {
    /// Starts again from the first key.
    REPEAT = math::InterpolationUtil::REPEAT,
    /// Runs back through the keys to the first, then forward again (sequence channels).
    OSCILLATE = math::InterpolationUtil::OSCILLATE,
    /// Returns to the first key and stays there (sequence channels).
    RESET = math::InterpolationUtil::RESET,
    /// Stays at the last key.
    STOP = math::InterpolationUtil::STOP
  };

  /// Time-stamped keys of a position or scale channel: x, y and z the value, w the key's time in seconds, in
  /// ascending time order. Values between keys are linear.
  class Float3Anim : public lang::Object {
   public:
    /// The keys; callers fill the array directly.
    lang::Array<math::float4>& keys() { return m_keys; }
    /// The keys.
    const lang::Array<math::float4>& keys() const { return m_keys; }
    /// The value at time: no keys give (0, 0, 0), one key its value. From the last key's time T on, STOP
    /// gives the last key and every other behaviour samples at fmod(time, T). A time before the first key
    /// (also a negative or NaN time) gives the last key.
    math::float3 sample(float time, int behaviour) const;

   private:
    lang::Array<math::float4> m_keys;
  };

  /// An animation over existing sequences (any may be null; a missing scale channel evaluates to (1, 1, 1)).
  /// Rates keep their low 8 bits. The end time is the position keys over the position rate, or when there is
  /// no position sequence the rotation keys over the rotation rate, and 0 without either or with a rate of 0.
  TransformAnimation(BehaviourType behaviour, KeyframeSequence* position, KeyframeSequence* rotation,
                     KeyframeSequence* scale, int positionRate, int rotationRate, int scaleRate);
  /// An animation with time-keyed position and scale channels (either may be null) and a rotation sequence.
  TransformAnimation(BehaviourType behaviour, Float3Anim* position, KeyframeSequence* rotation, Float3Anim* scale,
                     int positionRate, int rotationRate, int scaleRate, float endTime);
  /// New "V3_32" position keys all (0, 0, 0), "V4_32" rotation keys all the identity (0, 0, 0, 1) and, when
  /// scaleKeys > 0, "V3_32" scale keys all (1, 1, 1). End time = positionKeys / position rate (0 for rate 0).
  /// Throws as KeyframeSequence for negative counts.
  TransformAnimation(BehaviourType behaviour, int positionKeys, int rotationKeys, int scaleKeys, int positionRate,
                     int rotationRate, int scaleRate);
  ~TransformAnimation() override;

  /// Length of the animation in seconds.
  float endTime() const { return m_endTime; }
  /// Sets the end time; each sequence channel with rate r is cut to (int)(r * time + 0.5) + 1 keys (at
  /// least 1) when it has more. Sequences are never lengthened; time-key channels are not touched.
  void setEndTime(float time);

  /// Position keys per second (0..255).
  int positionKeyRate() const { return m_positionRate; }
  /// Rotation keys per second (0..255).
  int rotationKeyRate() const { return m_rotationRate; }
  /// Scale keys per second (0..255).
  int scaleKeyRate() const { return m_scaleRate; }
  /// The end behaviour; a value outside 0..3 acts as REPEAT.
  BehaviourType endBehaviour() const { return BehaviourType(m_endBehaviour); }
  /// Sets the end behaviour of all three channels.
  void setEndBehaviour(BehaviourType behaviour) { m_endBehaviour = (unsigned char)behaviour; }

  /// Keys of the position sequence, else of the position time keys, else 0.
  int positionKeys() const;
  /// Keys of the rotation sequence; 0 without one.
  int rotationKeys() const;
  /// Keys of the scale sequence, else of the scale time keys, else 0.
  int scaleKeys() const;

  /// The position sequence; null when the channel is time-keyed or absent.
  KeyframeSequence* positionSequence() const { return m_position; }
  /// The rotation sequence; null when absent.
  KeyframeSequence* rotationSequence() const { return m_rotation; }
  /// The scale sequence; null when the channel is time-keyed or absent.
  KeyframeSequence* scaleSequence() const { return m_scale; }
  /// The time-stamped position keys; null unless the channel is time-keyed.
  Float3Anim* positionTimeKeys() const { return m_positionTimeKeys; }
  /// The time-stamped scale keys; null unless the channel is time-keyed.
  Float3Anim* scaleTimeKeys() const { return m_scaleTimeKeys; }

  /// The decoded position key at index (the position sequence must exist; the index is trusted).
  math::float3 getPositionKey(int index) const;
  /// The decoded rotation key at index (the rotation sequence must exist; the index is trusted).
  math::quaternion getRotationKey(int index) const;
  /// The decoded scale key at index (the scale sequence must exist; the index is trusted).
  math::float3 getScaleKey(int index) const;
  /// Stores value so that the position key at index decodes to it, within the sequence's precision.
  void setPositionKey(int index, const math::float3& value);
  /// Stores value so that the rotation key at index decodes to it, within the sequence's precision.
  void setRotationKey(int index, const math::quaternion& value);
  /// Stores value so that the scale key at index decodes to it, within the sequence's precision.
  void setScaleKey(int index, const math::float3& value);

  /// The channels at time (seconds). A missing or empty position channel gives (0, 0, 0), a missing or
  /// empty rotation sequence the identity, a missing or empty scale channel (1, 1, 1).
  void eval(float time, math::float3* position, math::quaternion* rotation, math::float3* scale) const;
  /// The channels at time as one transform (rotation scaled by the scale, translation the position); a
  /// result that is not finite becomes the zero matrix.
  void eval(float time, math::float3x4* transform) const;

  /// Position change per second at time, from the two position keys around it (or the last two); (0, 0, 0)
  /// with fewer than 2 keys or a position rate of 0.
  math::float3 getLinearVelocity(float time) const;

  /// Multiplies positions and scales by factor: the scale and bias of the position and scale sequences, the
  /// values (not the times) of time-keyed channels.
  void scale(float factor);
  /// Turns the animation by m: every rotation key becomes m times it and every position key m applied to
  /// it, time-keyed positions included. Packed keys are re-quantised by the store.
  void rotate(const math::float3x3& m);
  /// Shrinks each sequence whose keys are all equal to one key.
  void removeRedundantKeys();
  /// Replaces the position and scale sequences with time-stamped keys that keep, per component, the keys
  /// where the motion changes character, plus up to (keys * ratio) keys per component where the linear
  /// approximation is worst. Rotation keys are not touched.
  void optimize(float ratio);

  /// True when every key of anim is finite (also for null).
  static bool isFinite(const Float3Anim* anim);
  /// "REPEAT", "OSCILLATE", "RESET" or "STOP" in any letter case; throws gr::GraphicsException "Invalid
  /// animation end behavior: {0}" for any other text.
  static BehaviourType toBehaviour(const lang::String& text);

  TransformAnimation(const TransformAnimation&) = delete;
  TransformAnimation& operator=(const TransformAnimation&) = delete;

 private:
  float m_endTime;
  lang::Ptr<KeyframeSequence> m_position;
  lang::Ptr<KeyframeSequence> m_rotation;
  lang::Ptr<KeyframeSequence> m_scale;
  unsigned char m_positionRate;
  unsigned char m_rotationRate;
  unsigned char m_scaleRate;
  unsigned char m_endBehaviour;
  lang::Ptr<Float3Anim> m_positionTimeKeys;
  lang::Ptr<Float3Anim> m_scaleTimeKeys;

  math::float3 evalSequence(const KeyframeSequence* keys, int rate, float time) const;
};

/// The cubic Bezier curve through the control values p[0..3] at t (p[0] at t = 0, p[3] at t = 1).
float evalBezier4(float t, const float* p);

}  // namespace hgr
