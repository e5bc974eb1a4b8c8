// Float helpers shared by the layout stages (not part of their interface):
// minimum and maximum that skip NaN.
#pragma once

#include <cmath>
#include <cstdint>

namespace tarnwick::pdf::text::layout_detail {

// Minimum and maximum that pass over NaN operands.
inline float min_skip_nan(float a, float b) { return std::fmin(a, b); }
inline float max_skip_nan(float a, float b) { return std::fmax(a, b); }

}  // namespace tarnwick::pdf::text::layout_detail
