/*
 * Holds the start values of a final render and maps an output type number to its format name. Both
 * reset functions copy from defaults(), and in the installer they return without touching
 * anything.
 */
#include "render/render_settings.h"

#include "core/program.h"

namespace {

// The braces zero what is not set below, so the name is empty, and antialiasing, shadows and alpha
// are off.
render_settings defaults() {
    render_settings s{};
    s.type = render_type_targa;
    s.width = 500;
    s.height = 400;
    s.refraction_depth = 6;
    s.reflection_depth = 1;
    return s;
}

struct output_format_row {
    const char* plain;
    const char* with_alpha;
};
// By type 1 to 3; BMP has no alpha channel.
constexpr output_format_row output_formats[] = {
    {"tga", "tga32"},
    {"utga24", "utga32"},
    {"bmp", "bmp"},
};

} // namespace

render_settings cur_render_settings = defaults();
int render_wait = 1;
std::array<char, 256> render_out_name{};

// The installer renders nothing: its settings stay as they start.
void render_settings_init(render_settings* settings) {
    if (g_profile.installer) return;
    if (settings) *settings = defaults();
}

void render_settings_reset() {
    if (g_profile.installer) return;
    render_settings_init(&cur_render_settings);
    render_out_name.fill(0);
}

int render_type_in_force(int type) {
    if (type > render_type_bmp) return render_type_bmp;
    if (type < render_type_targa) return render_type_targa;
    return type;
}

const char* render_output_format(int type, int alpha) {
    // Clamping first keeps the index within 0 to 2: type 0 becomes 1 and reads row 0, type 9
    // becomes 3 and reads row 2.
    const output_format_row& row = output_formats[render_type_in_force(type) - 1];
    return alpha ? row.with_alpha : row.plain;
}
