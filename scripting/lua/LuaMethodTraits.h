#pragma once

#include <tuple>
#include <type_traits>

namespace lua {

/// The result type and the stored argument types of a member-function pointer type.
template <class M>
struct LuaMethodTraits;

template <class R, class B, class... A>
struct LuaMethodTraits<R (B::*)(A...)> {
  using Result = R;
  /// The parameters as values: a lang::String const& parameter is read into a lang::String.
  using Arguments = std::tuple<std::decay_t<A>...>;
  static constexpr std::size_t ARITY = sizeof...(A);
};

template <class R, class B, class... A>
struct LuaMethodTraits<R (B::*)(A...) const> : LuaMethodTraits<R (B::*)(A...)> {};

}  // namespace lua
