// The sample's driver: runs the renderer on a command file. With a display it is the interactive
// renderer, untouched. Without one it acts as a user would (samples/sample_steps.h) from the step hook of
// the test-input API and names the picture it rendered. A set-up tool, not one of the product's programs.
#include <cstdio>
#include <cstdlib>

#include "app/entry.h"
#include "core/program.h"
#include "sample_steps.h"

namespace {

bool display_present() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

sample_steps steps;

void step() {
    if (!steps.step()) return;
    std::printf("quilvar_sample: the final render wrote %s\n", steps.written.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    if (!display_present()) app_on_platform_started = [] { test_set_step_hook(step); };
    return app_main(argc, argv);
}
