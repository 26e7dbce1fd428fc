#include "render/background.h"

#include <string>

#include "core/folders.h"
#include "core/messages.h"
#include "images/image_file.h"

rgb_triple bg_top{255, 255, 255};
rgb_triple bg_bottom{0, 100, 255};
double bg_pow = 1.0;
double bg_level = 0.0;
vec3 bg_up{0, 0, 0};
int bg_uniform = 0;

char* bgmap_name = nullptr;
char* refmap_name = nullptr;

namespace {

constexpr int alert_unreadable_picture = 9;

void check_picture(const char* name, int alert_cannot_open) {
    const std::string actual = name && file_is_plain_name(name) ? file_actual_name(name) : std::string();
    int width = 0, height = 0;
    if (actual.empty()) {
        err_format(alert_cannot_open, name ? name : "");
        err_alert(0);
    } else if (!img_probe_size(nullptr, actual.c_str(), nullptr, 0, nullptr, &width, &height)) {
        err_format(alert_unreadable_picture, name);
        err_alert(0);
    }
}

} // namespace

void bg_load_refmap(const char* name) { check_picture(name, 8); }
void bg_load_bgmap(const char* name) { check_picture(name, 7); }
