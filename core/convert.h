// Conversions from double to integer saturate instead of being undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

inline int64_t double_to_i64(double v) {
    if (std::isnan(v)) return 0;
    // This is 2 to the 63rd, one more than the largest int64_t, which a double cannot hold
    // exactly; casting it would be undefined.
    if (v >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

inline int32_t double_to_i32(double v) {
    // NaN fails both range comparisons below, so it must be caught before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
