// std::bit_cast for emscripten 3.1.6, whose libc++ predates it though its clang has the builtin
// that the standard one is made of. Force-included into the web build only; a toolchain that has
// it (__cpp_lib_bit_cast) sees nothing here.
#pragma once

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
    [[nodiscard]] constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
