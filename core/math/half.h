#pragma once

// Conversion between 32-bit floats and IEEE 754 binary16 ("half") floats, for 16-bit float vertex
// components. Both directions work on the bit patterns with integer operations only.

#include <cstdint>

namespace math {

/// The binary16 encoding of f. Rounds to nearest with ties away from zero: only the highest dropped fraction
/// bit decides. This is deliberate, not IEEE ties-to-even: 2^-25 gives 0x0001 where ties-to-even gives 0.
/// Values beyond the half range become infinities, values below 2^-25 in magnitude signed zeros, and a NaN
/// stays a NaN with its sign.
uint16_t floatToHalf(float f);

/// The float value of the binary16 encoding h; exact for every input (a NaN keeps its fraction bits).
float halfToFloat(uint16_t h);

}  // namespace math
