/*
 * Implements number parsing for Integer, Double and Float, and Math::random. Double::parse
 * delegates to String::scanDouble and chooses between reporting through the error pointer and
 * throwing. Float::parse narrows that result.
 */
#include <lang/Double.h>
#include <lang/Float.h>
#include <lang/FormatException.h>
#include <lang/Integer.h>
#include <lang/Math.h>
#include <lang/String.h>
#include <lang/throwError.h>

#include <cstdlib>

namespace lang {

int Integer::parse(const char* text, const char** end, int*) {
  char* e = nullptr;
  long v = strtol(text, &e, 10);
  if (end) *end = e;
  // strtol's long result is clamped to int, so out-of-range text yields MIN_VALUE or MAX_VALUE.
  // When no digits are read, end is set to text.
  if (v > MAX_VALUE) return MAX_VALUE;
  if (v < MIN_VALUE) return MIN_VALUE;
  return int(v);
}

double Double::parse(const char* text, const char** end, int* error) {
  int code = 0;
  double v = String::scanDouble(text, end, &code);
  // With an error pointer the scan's code is stored and nothing is thrown. Without one, any
  // nonzero code throws FormatException naming the text.
  if (error)
    *error = code;
  else if (code != 0)
    throwError(FormatException(Format("Double::parse({0}) failed", text)));
  return v;
}

float Float::parse(const char* text, const char** end, int* error) { return float(Double::parse(text, end, error)); }

float Math::random() { return float(double(rand()) * (1.0 / 2147483648.0)); }

}  // namespace lang
