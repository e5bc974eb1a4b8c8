// Float helpers shared by the layout stages (not part of their interface):
// sort keys under IEEE 754 totalOrder, and minimum/maximum that skip NaN.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace tarnwick::pdf::text::layout_detail {

// Unsigned key whose order is the totalOrder of the floats: -NaN, -inf, ...,
// -0, +0, ..., +inf, +NaN.
inline std::uint32_t total_key(float f) {
  std::uint32_t b = std::bit_cast<std::uint32_t>(f);
  return (b & 0x80000000u) != 0 ? ~b : (b | 0x80000000u);
}

inline bool total_less(float a, float b) { return total_key(a) < total_key(b); }

// Minimum and maximum that pass over NaN operands.
inline float min_skip_nan(float a, float b) { return std::fmin(a, b); }
inline float max_skip_nan(float a, float b) { return std::fmax(a, b); }

}  // namespace tarnwick::pdf::text::layout_detail
