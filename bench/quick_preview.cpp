// The quick preview on the generated room (about 100000 faces) at a 320 x 240 view, through the program's
// own interface on the headless backend: a solid frame (mode 2, cleared, drawn and shown in the render
// window) against the visible-surface pass of the same view in the same run, which finds the same first
// faces the slow way (the preview stands in for it while the camera moves, so it should take less);
// the boxes and the wireframe (modes 0 and 1) against the solid frame; and one navigation step, a drag
// event through the test-input API until its frame is in the render window, against the solid frame
// (the event's way there should add little). The run fails when a frame shows nothing, when the solid
// frame and the pass disagree on more than one pixel in a hundred, or when the render window does not
// show the last frame.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/navigation.h"
#include "app/run.h"
#include "app/viewpoints.h"
#include "app/window_procs.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/background.h"
#include "render/camera.h"
#include "render/quick_preview.h"
#include "render/render_display.h"
#include "render/render_settings.h"
#include "render/render_window.h"
#include "render/pixel_reshade.h"
#include "render/reshade.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "support/ratio_reporter.h"
#include "support/room_program.h"
#include "ui/itf_file.h"
#include "ui/platform/compositor.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"
#include "ui/widget.h"
#include "ui/widget_events.h"

namespace {

constexpr int view_w = 320, view_h = 240;
constexpr uint32_t cleared = 0xDDDDDDDDu; // modes 0 and 1 clear to this

// The press point of the drags, in the render window's client pixels, and how far each event lies from it
// (past the dead zone, so that every event turns and redraws).
constexpr int press_x = view_w / 2, press_y = view_h / 2, reach = 12;

void frame_in(int mode, benchmark::State& state) {
    preview_mode = mode;
    nav_alloc_mode_buffers(mode);
    for (auto _ : state) {
        nav_redraw_preview();
        benchmark::DoNotOptimize(preview_frame);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * view_pixels);
}

void solid_frame(benchmark::State& state) { frame_in(2, state); }
void wireframe_frame(benchmark::State& state) { frame_in(1, state); }
void boxes_frame(benchmark::State& state) { frame_in(0, state); }

void visibility_pass(benchmark::State& state) {
    for (auto _ : state) rt_visibility_pass();
    state.SetItemsProcessed(int64_t(state.iterations()) * view_pixels);
}

bool drag_failed = false;
int64_t drag_events = 0, drag_steps = 0;

void counted_drag(widget* w, int x, int y, int line) {
    ++drag_events;
    nav_drag(w, x, y, line);
}

// Each event lands on the other side of the press point: the view swings back and forth about where it
// started instead of turning away from the room.
void drag_step(benchmark::State& state) {
    preview_mode = 2;
    nav_alloc_mode_buffers(2);
    test_move_to(render_window, press_x, press_y);
    test_press();
    if (!test_pump_all()) drag_failed = true;
    wid_poll_events();
    int side = 1;
    for (auto _ : state) {
        side = -side;
        test_move_to(render_window, press_x + side * reach, press_y);
        if (!test_pump_all()) drag_failed = true;
        wid_poll_events();
    }
    drag_steps += int64_t(state.iterations());
    test_release();
    if (!test_pump_all()) drag_failed = true;
    wid_poll_events();
}

BENCHMARK(solid_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(wireframe_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(boxes_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(visibility_pass)->Unit(benchmark::kMillisecond);
BENCHMARK(drag_step)->Unit(benchmark::kMillisecond);

// Pixels of the frame other than the given colour.
int64_t drawn_in_frame(uint32_t other_than) {
    return std::count_if(preview_frame, preview_frame + view_pixels,
                         [&](uint32_t p) { return (p & 0xFFFFFF) != (other_than & 0xFFFFFF); });
}

// What a frame of the mode shows, or null when it shows something of more than one colour.
const char* frame_fault(int mode) {
    preview_mode = mode;
    nav_alloc_mode_buffers(mode);
    nav_redraw_preview();
    if (drawn_in_frame(mode == 2 ? preview_background[0] : cleared) == 0) return "the frame shows nothing";
    if (drawn_in_frame(preview_frame[0]) == 0) return "the frame is of one colour";
    return nullptr;
}

// The share of pixels where the solid frame shows the colour of a face the pass found within two pixels
// (or the background where it found none there). The preview takes pixel corners where the pass takes
// centres, so along every change of face the two part by a pixel or two; in the room's many small faces
// that band covers most of the view, so the nearby faces are what a pixel is held against.
double agreement_with_the_pass() {
    rt_visibility_pass();
    preview_mode = 2;
    nav_redraw_preview();
    constexpr int band = 2;
    // Rows of the pass count from the bottom.
    auto colour_seen = [](int x, int y) {
        const int32_t root = pixel_first_hit[(view_last_row - y) * view_width + x];
        const int32_t face = root < 0 ? -1 : vm_elem<hit_record>(pixel_hits, root)->face;
        const uint32_t c = face < 0 || face >= preview_face_slots ? preview_background[0]
                                                                  : static_cast<uint32_t>(preview_face_colours[face]);
        return c & 0xFFFFFF;
    };
    int64_t compared = 0, agree = 0;
    for (int y = band; y < view_height - band; ++y)
        for (int x = band; x < view_width - band; ++x) {
            const uint32_t shown = preview_frame[y * view_width + x] & 0xFFFFFF;
            bool found = false;
            for (int dy = -band; dy <= band && !found; ++dy)
                for (int dx = -band; dx <= band && !found; ++dx) found = colour_seen(x + dx, y + dy) == shown;
            ++compared;
            agree += found;
        }
    return compared ? double(agree) / double(compared) : 0;
}

// The render window's client pixels equal the frame at zoom 1.
bool window_shows_the_frame() {
    const plat_surface s = native_client(render_window->hwnd);
    for (int y = 0; y < view_height; ++y)
        for (int x = 0; x < view_width; ++x)
            if ((s.row(y)[x] & 0xFFFFFF) != (preview_frame[y * view_width + x] & 0xFFFFFF)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    view_zoom = 1;
    const std::optional<room_program> program =
        room_program_start({.screen_w = 1024, .screen_h = 768, .resources = QUILVAR_SOURCE_DIR "/resources",
                            .tracing = room_tracing::off, .view_w = view_w, .view_h = view_h});
    if (!program) return 1;
    const room_view& view = program->view;

    // The room's view as the one viewpoint, current: the camera and the preview both take it.
    vp_reset_table();
    viewpoint v = viewpoint_table.slots[0];
    v.flags = VP_CURRENT | VP_LISTED;
    v.eye = view.eye;
    v.target = view.target;
    v.up = {0, 1, 0};
    v.focal = view.focal_angle;
    vp_add(&v);
    vp_select(0);
    vp_apply(*vp_editor_state.current);

    render_win_place();
    render_win_open();
    if (!test_pump_all()) return 1;
    // The face colours are lit once per navigation, before any frame: untimed, as for the user.
    nav_start();
    render_view_widget->callbacks.action = counted_drag;
    std::printf("room: %d faces, %d objects, %d lights; view %d x %d\n", vm_last(scene_face_array) + 1,
                material_count, light_count, view_width, view_height);

    const char* faults[3] = {frame_fault(0), frame_fault(1), frame_fault(2)};
    const double agree = agreement_with_the_pass();
    std::printf("the solid frame shows a face the pass finds within two pixels on %.2f %% of the pixels\n",
                100.0 * agree);

    const int rc = run_with_ratios(argc, argv,
                                   {{"solid_frame", "visibility_pass", 1},
                                    {"wireframe_frame", "solid_frame", 0},
                                    {"boxes_frame", "solid_frame", 0},
                                    {"drag_step", "solid_frame", 1.5}});
    const bool shown = window_shows_the_frame();
    // Every step reached the navigation's drag, which redraws and shows its frame.
    const bool moved = drag_events >= drag_steps;

    nav_free_buffers();
    room_program_stop(*program);

    bool failed = false;
    for (int mode = 0; mode < 3; ++mode)
        if (faults[mode]) {
            std::printf("FAILED: mode %d: %s\n", mode, faults[mode]);
            failed = true;
        }
    if (agree < 0.99) {
        std::printf("FAILED: the solid frame and the pass disagree\n");
        failed = true;
    }
    if (drag_failed || !shown || !moved) {
        std::printf("FAILED: the drag did not turn the view into the render window\n");
        failed = true;
    }
    return rc ? rc : failed ? 1 : 0;
}
