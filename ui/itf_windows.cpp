#include "ui/itf_windows.h"

#include <algorithm>

std::array<itf_placement, itf_placement_count> itf_placements{};

namespace {

// Placements come from the preferences file: out-of-range values saturate instead of wrapping.
int16_t to_i16(int v) { return static_cast<int16_t>(std::clamp(v, INT16_MIN, INT16_MAX)); }

} // namespace

// No interface window can be open yet.
void itf_reopen_all() {}

void itf_store_placement(int number, int x, int y, int width, int height, int open) {
    if (number < 0 || number >= itf_placement_count) return;
    itf_placement& p = itf_placements[static_cast<size_t>(number)];
    p.x = to_i16(x);
    p.y = to_i16(y);
    p.width = to_i16(width);
    p.height = to_i16(height);
    p.state = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{open} + 1, 0, 255));
}
