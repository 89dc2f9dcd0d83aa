/*
 * Turns the fields of an emitter's effect-file table into typed values: exact-text matches for the
 * kill and animation types, and a domain list {"TYPE", numbers...} that is checked and then handed
 * to the matching math::Domain setter. getDomain first checks that element 1 is a string naming a
 * usable type, then that exactly the type's parameter count of numbers follows, and only then
 * calls setDomain, so a failing table never changes the domain.
 */
#include <game/Emitter.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaTable.h>
#include <math/Domain.h>

#include <cstring>

namespace game {

namespace {

using math::float2;
using math::float3;

// Cut three or two consecutive floats from the flat parameter array, so each setter's vectors are
// taken from it in order.
float3 f3(const float* v) { return float3(v[0], v[1], v[2]); }
float2 f2(const float* v) { return float2(v[0], v[1]); }

// Calls the type's setter with its numbers in order.
void setDomain(math::Domain& d, math::Domain::DomainType type, const float* v) {
  // Each case reads the array front to back; e.g. SPHERE {cx, cy, cz, r1, r2} gives the centre
  // from v[0..2] and the two numbers v[3], v[4], while CYLINDER and DISK use v[0..7].
  switch (type) {
    case math::Domain::CONSTANT: d.setConstant(v[0]); break;
    case math::Domain::RANGE: d.setRange(v[0], v[1]); break;
    case math::Domain::POINT: d.setPoint(f3(v)); break;
    case math::Domain::SPHERE: d.setSphere(f3(v), v[3], v[4]); break;
    case math::Domain::LINE: d.setLine(f3(v), f3(v + 3)); break;
    case math::Domain::BOX: d.setBox(f3(v), f3(v + 3)); break;
    case math::Domain::CYLINDER: d.setCylinder(f3(v), f3(v + 3), v[6], v[7]); break;
    case math::Domain::DISK: d.setDisk(f3(v), f3(v + 3), v[6], v[7]); break;
    case math::Domain::RECTANGLE: d.setRectangle(f3(v), f3(v + 3), f3(v + 6)); break;
    case math::Domain::TRIANGLE: d.setTriangle(f3(v), f3(v + 3), f3(v + 6)); break;
    case math::Domain::POINT_2D: d.setPoint2D(f2(v)); break;
    case math::Domain::CIRCLE_2D: d.setCircle2D(f2(v), v[2], v[3]); break;
    case math::Domain::LINE_2D: d.setLine2D(f2(v), f2(v + 2)); break;
    case math::Domain::BOX_2D: d.setBox2D(f2(v), f2(v + 2)); break;
    case math::Domain::RECTANGLE_2D: d.setRectangle2D(f2(v), f2(v + 2), f2(v + 4)); break;
    case math::Domain::TRIANGLE_2D: d.setTriangle2D(f2(v), f2(v + 2), f2(v + 4)); break;
    default: break;  // NONE is refused before
  }
}

}  // namespace

// Matching is exact and case-sensitive, so "oldest" falls through to NONE.
Emitter::KillType Emitter::getKillType(const lua::LuaTable& table, const char* key) {
  const lang::String text = table.getString(key);
  if (text == "OLDEST") return KillType::OLDEST;
  if (text == "RANDOM") return KillType::RANDOM;
  return KillType::NONE;
}

Emitter::AnimType Emitter::getAnimType(const lua::LuaTable& table, const char* key) {
  const lang::String text = table.getString(key);
  if (text == "LIFE") return AnimType::LIFE;
  if (text == "RANDOM") return AnimType::RANDOM;
  return AnimType::LOOP;
}

bool Emitter::getDomain(const lang::String& name, const lua::LuaTable& table, const char* key,
                        math::Domain& domain) {
  // A field that is not a table is no error: the caller's domain keeps whatever it held.
  if (!table.isTable(key)) return false;
  const lua::LuaTable def = table.getTable(key);
  if (!def.isString(1)) {
    lang::throwError(lang::Exception(lang::Format(
        "Invalid value in \"{0}\": Domain {1} definition table should start with domain type name", name, key)));
  }
  char typeName[64];
  def.getString(1).get(typeName, sizeof(typeName));
  const math::Domain::DomainType type = math::Domain::toDomainType(typeName);
  // Both values are refused here, which is why setDomain needs no NONE case.
  if (type == math::Domain::DOMAIN_TYPE_COUNT || type == math::Domain::NONE) {
    lang::throwError(lang::Exception(
        lang::Format("Invalid domain type (domain was {0} and type {1}) in \"{2}\"", key, typeName, name)));
  }
  const int n = math::Domain::getParameterCount(type);
  // Zero-filled and sized by the largest parameter count.
  float values[math::Domain::MAX_PARAMETERS] = {};
  // The check starts from the slot after the last parameter: for RANGE (n = 2), {"RANGE", 0, 5}
  // passes, while {"RANGE", 0, 5, 7} fails here and {"RANGE", 0} fails in the loop on element 3.
  bool valid = def.isNil(n + 2);
  for (int i = 0; i < n && valid; ++i) {
    valid = def.isNumber(i + 2);
    if (valid) values[i] = def.getNumber(i + 2);
  }
  if (!valid) {
    lang::throwError(
        lang::Exception(lang::Format("Invalid value in \"{0}\": Domain {1} type {2} expects {3} number parameters",
                                     name, key, typeName, double(n))));
  }
  setDomain(domain, type, values);
  return true;
}

}  // namespace game
