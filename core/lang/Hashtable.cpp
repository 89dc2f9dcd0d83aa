/*
 * Picks the next bucket count when a lang::Hashtable is created with a capacity or grows.
 */
#include <lang/Hashtable.h>

namespace lang {

int Hashtable_getLargerInt(int n) {
  static const int kPrimes[] = {37, 67, 131, 257, 521, 1031, 2053, 4099, 8209, 16411, 32771, 65543, 129403};
  for (int p : kPrimes)
    if (p > n) return p;
  return (n + 129403) | 1;
}

}  // namespace lang
