#include "render/render_run.h"

#include "app/viewpoints.h"
#include "render/render_settings.h"

int final_render_running = 0;
window_rec* final_render_window = nullptr;
int render_abort = 0;
std::function<void(int frame)> render_image_observer;
swap_file* render_swap = nullptr;
std::function<int(const pixel32* row, int count)> render_row_observer;

int render_write_row(const pixel32* row, int count) {
    return render_row_observer ? render_row_observer(row, count) : 1;
}

void render_apply_option_changes() {}

namespace {

// Rendering and waiting for the user come with the final renderer; an image is only announced so far.
void render_one(int frame) {
    render_abort = 0;
    if (render_image_observer) render_image_observer(frame);
}

} // namespace

void render_run(void (*done)(), int each_viewpoint) {
    if (final_render_running) return;
    final_render_running = 1;
    if (!each_viewpoint) {
        render_one(-1);
    } else {
        const int wait = render_wait;
        int count = 0;
        viewpoint* table = vp_table(&count);
        for (int i = 0; i < count; ++i) {
            if (!(table[i].flags & VP_LISTED)) continue;
            vp_apply(table[i]);
            render_wait = i == count - 1 ? wait : 0;
            render_one(i);
            if (render_abort) break;
        }
        render_wait = wait;
    }
    final_render_running = 0;
    if (done) done();
}
