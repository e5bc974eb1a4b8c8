// The IEEE 754 totalOrder of 32-bit floats, for the sorts of every PDF stage:
// coordinates from a file may be NaN, and std::sort needs a strict weak order.
#pragma once

#include <bit>
#include <cstdint>

namespace tarnwick::pdf {

// Unsigned key whose order is the totalOrder of the floats: -NaN, -inf, ...,
// -0, +0, ..., +inf, +NaN. Equal keys mean equal bits.
inline std::uint32_t total_order_key(float f) {
  std::uint32_t b = std::bit_cast<std::uint32_t>(f);
  return (b & 0x80000000u) != 0 ? ~b : (b | 0x80000000u);
}

// Function objects rather than functions: handed to a sort or a search,
// they are inlined there instead of called through a pointer.
inline constexpr auto total_less = [](float a, float b) { return total_order_key(a) < total_order_key(b); };
inline constexpr auto total_greater = [](float a, float b) {
  return total_order_key(a) > total_order_key(b);
};

}  // namespace tarnwick::pdf
