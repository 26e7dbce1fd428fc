#include "render/render_settings.h"

namespace {

render_settings defaults() {
    render_settings s{};
    s.type = 1;
    s.width = 500;
    s.height = 400;
    s.refraction_depth = 6;
    s.reflection_depth = 1;
    return s;
}

} // namespace

render_settings cur_render_settings = defaults();
int render_wait = 1;

void render_settings_init(render_settings* settings) {
    if (settings) *settings = defaults();
}
