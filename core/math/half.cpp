/*
 * Converts between float and binary16 by unpacking the sign, exponent and fraction fields. The
 * exponent is rebiased by 112 (127 - 15) and the fraction shifted by 13 bits, the difference
 * between 23 and 10 fraction bits; subnormals on either side are handled with extra shifts.
 */
#include <math/half.h>

#include <cstring>

namespace math {

uint16_t floatToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const uint32_t sign = (bits >> 16) & 0x8000u;
  const uint32_t e = (bits >> 23) & 0xffu;
  uint32_t m = bits & 0x7fffffu;
  int exponent = static_cast<int>(e) - 112;  // rebiased from 127 to 15

  if (e == 255) {
    if (m == 0) return static_cast<uint16_t>(sign | 0x7c00u);
    uint32_t fraction = m >> 13;
    if (fraction == 0) fraction = 1;  // keep a NaN a NaN
    return static_cast<uint16_t>(sign | 0x7c00u | fraction);
  }
  if (exponent <= 0) {
    if (exponent < -10) return static_cast<uint16_t>(sign);
    // Restores the implicit leading 1 and shifts it into the subnormal fraction. For example,
    // 2^-15 has exponent 0, shifts by 1 to 0x400000 and yields 0x0200.
    m = (m | 0x800000u) >> (1 - exponent);
    // Ties round away from zero: only bit 12 is looked at. A carry into 0x400 yields the smallest normal.
    if (m & 0x1000u) m += 0x2000u;
    return static_cast<uint16_t>(sign | (m >> 13));
  }
  if (m & 0x1000u) {
    m += 0x2000u;
    // Rounding up can carry into bit 23. The fraction is then zero and the exponent one higher,
    // which can take it past 30 to infinity below.
    if (m & 0x800000u) {
      m = 0;
      ++exponent;
    }
  }
  // Exponent 31 is reserved for infinities and NaNs, so anything above 30 saturates to infinity.
  if (exponent > 30) return static_cast<uint16_t>(sign | 0x7c00u);
  return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (m >> 13));
}

float halfToFloat(uint16_t h) {
  const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
  const uint32_t e = (h >> 10) & 0x1fu;
  uint32_t f = h & 0x3ffu;
  uint32_t bits;
  if (e == 0) {
    if (f == 0) {
      bits = sign;
    } else {
      uint32_t k = 0;
      // Shifts the fraction until its leading 1 reaches the implicit bit, counting shifts in k.
      // For example, 0x0001 needs k = 10, giving exponent 103, that is 2^-24.
      while (!(f & 0x400u)) {
        f <<= 1;
        ++k;
      }
      bits = sign | ((113u - k) << 23) | ((f & 0x3ffu) << 13);
    }
  } else if (e == 31) {
    bits = sign | 0x7f800000u | (f << 13);
  } else {
    bits = sign | ((e + 112u) << 23) | (f << 13);
  }
  float out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

}  // namespace math
