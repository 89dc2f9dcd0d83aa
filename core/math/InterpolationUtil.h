#pragma once

// Key-frame animation helpers: the four key indices around an animation time (by what the animation does
// after its last key) and Catmull-Rom interpolation of float vectors through four keys.

namespace math {

class InterpolationUtil {
 public:
  /// What an animation does after its last key.
  enum BehaviourType : int {
    /// Starts again from the first key; the last key runs into the first.
    REPEAT,
    /// Runs back to the first key, then forward again; each end key is held for one key interval.
    OSCILLATE,
    /// Jumps back to the first key and stays there.
    RESET,
    /// Stays at the last key.
    STOP
  };

  /// The frame at time*rate key intervals: four key indices k0..k3 into frames (required) and, when fraction
  /// is not null, the fraction f in [0, 1] between keys k1 (f = 0) and k2 (f = 1); k0 and k3 are the
  /// neighbours for the spline tangents. Every index is within 0..keyCount - 1, also for a negative, infinite
  /// or NaN time: REPEAT and OSCILLATE continue their cycle backwards before time 0, RESET and STOP hold the
  /// first key there, and a NaN time counts as 0. Any behaviour value other than the four acts as REPEAT.
  /// With keyCount <= 1 the frame is (0, 0, 0, 0) with fraction 0.
  static void getFrame(float time, BehaviourType behaviour, int keyCount, float rate, int* frames, float* fraction);

  /// Writes n floats to out: the cubic Hermite segment from k1 (t = 0) to k2 (t = 1) with the Catmull-Rom
  /// tangents (k2 - k0)/2 and (k3 - k1)/2, component by component. Nothing is written when n < 1. Any n is
  /// accepted (the work goes in blocks of 16 components without allocation); out may be one of the keys.
  static void interpolateVectorCatmullRom(int n, float t, const float* k0, const float* k1, const float* k2,
                                          const float* k3, float* out);

  /// "REPEAT", "OSCILLATE", "RESET", "STOP", or "INVALID" for any other value.
  static const char* toString(BehaviourType behaviour);
};

}  // namespace math
