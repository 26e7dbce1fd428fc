#include "render/visibility.h"

int view_width = 192;
int view_height = 144;

paged_array* pixel_hits = nullptr;
int32_t* pixel_first_hit = nullptr;
std::array<uint32_t*, material_table_size> material_masks{};
uint32_t* background_mask = nullptr;

int prepass_running = 0;

// The pass comes with the renderer; until then there is nothing to redo.
void rt_redo_visibility(int) {}
