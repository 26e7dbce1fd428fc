// The about window and the splash on the program's own interface: the reveal as a pure step over its
// buffers with the random source the test gives, the figures formatted from the scene, the picture read back
// from the window's pixels, the keys; the splash above every window for its wait of the calendar clock.
#include "app/about.h"

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/run.h"
#include "app/splash.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "core/strings.h"
#include "scene/scene_model.h"
#include "tests/ui/program_windows_fixture.h"
#include "tests/ui_itf/resource_pictures.h"
#include "ui/itf_windows.h"
#include "ui/menus.h"
#include "ui/platform/compositor.h"
#include "ui/platform/platform.h"
#include "app/window_procs.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/test_input.h"
#include "ui/platform/window.h"

namespace {

// A fixed pseudo-random sequence, its draws counted.
int g_draws = 0;
uint32_t g_state = 1;
// Unsigned arithmetic wraps by definition, so a given state yields the same sequence everywhere.
// The result uses bits 16 to 30 and lies in 0 to 32767.
int lcg_draw() {
    ++g_draws;
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}
// A draw of 0 starts a drip, so with this source the first seed asked starts at once.
int always_start() { return 0; }

// Neighbouring pixels differ, so a shifted row or column shows up in a comparison. The final OR
// keeps each channel above 0, so no pixel can be mistaken for the black front.
resource_picture picture(int w, int h) {
    resource_picture p{"test.tga", w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.pixels.push_back(static_cast<uint32_t>((x * 37 + y * 101) & 0xFFFFFF) | 0x010101);
    return p;
}

class drip_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        use_renderer();
        g_draws = 0;
        g_state = 1;
        about_random = lcg_draw;
    }
    void TearDown() override {
        // The random source is a global that outlives the test, so the standard one is put back.
        about_random = std::rand;
        quilvar_test::TearDown();
    }
};

} // namespace

// A megabyte is a million bytes here: 2500000 less the start figure of 500000 gives 2.0. The
// distance has no sign, so 250000 gives 0.25 and -1500000 gives 2.0 again.
TEST_F(drip_test, the_memory_used_is_the_distance_from_the_start_figure_and_none_while_it_reads_zero) {
    app_start_memory = 500000;
    EXPECT_EQ(about_memory_used(0), 0.0);
    EXPECT_DOUBLE_EQ(about_memory_used(2500000), 2.0);
    EXPECT_DOUBLE_EQ(about_memory_used(250000), 0.25);
    EXPECT_DOUBLE_EQ(about_memory_used(-1500000), 2.0) << "paged out: the figure is the negated swap size";
    app_start_memory = 0;
}

TEST_F(drip_test, seeds_lie_every_thirty_columns_from_fifteen_and_never_past_the_edge) {
    // Width 30 is the smallest here with a second seed, its next step of 45 being pulled back to
    // column 29. At 29 the seed at 15 stands alone, and its reach of twenty columns covers the
    // rest.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {0}}, {10, {9}}, {15, {14}}, {16, {15}}, {29, {15}}, {30, {15, 29}}, {40, {15, 39}}, {90, {15, 45, 75, 89}}};
    for (const auto& [width, seeds] : cases) EXPECT_EQ(about_drip_seeds(width), seeds) << "width " << width;
}

TEST_F(drip_test, a_drip_runs_from_eight_at_its_seed_to_two_twenty_columns_away) {
    about_random = always_start;
    const resource_picture p = picture(60, 10);
    about_drip d = about_drip_start(60, 10, 0xD4D0C8);
    about_drip_frame(d, p.pixels.data());
    EXPECT_EQ(d.speed[15], 8);
    EXPECT_EQ(d.speed[25], 7);
    EXPECT_EQ(d.speed[35], 2);
    EXPECT_EQ(d.speed[36], 0) << "beyond its reach";
    EXPECT_EQ(d.speed[0], 2) << "the edge takes the last, slowest speed of the columns clamped to it";
    EXPECT_EQ(d.speed[45], 0) << "one drip a frame";
    EXPECT_EQ(d.front[15], 8);
    // The canvas is stored row by row, so row 8 of column 15 lies at 8 * 60 + 15. After one frame
    // at speed 8, rows 0 to 7 show the picture and row 8 the front.
    EXPECT_EQ(d.canvas[static_cast<size_t>(8) * 60 + 15], 0u) << "the black front";
    EXPECT_EQ(d.canvas[static_cast<size_t>(7) * 60 + 15], p.at(15, 7));
    EXPECT_EQ(d.canvas[static_cast<size_t>(0) * 60 + 40], 0u) << "a column not moving yet shows its front";
    EXPECT_EQ(d.canvas[static_cast<size_t>(1) * 60 + 40], 0xD4D0C8u) << "not reached yet";

    // Started again from a fresh drip, since the first one has already advanced by a frame.
    use_installer();
    d = about_drip_start(60, 10, 0xD4D0C8);
    about_drip_frame(d, p.pixels.data());
    EXPECT_EQ(d.speed[35], 3) << "the installer's slowest";
    EXPECT_EQ(d.canvas[static_cast<size_t>(8) * 60 + 15], 0xD4D0C8u) << "no front";
}

// Draws 1 (no start) until the given number of draws has passed, then the pseudo-random sequence.
int g_hold = 0;
// The counter goes on falling below 0, which still selects the pseudo-random sequence; each round
// of the test sets it anew.
int held_then_lcg() { return g_hold-- > 0 ? 1 : lcg_draw(); }

TEST_F(drip_test, every_column_is_revealed_down_to_its_last_row) {
    // 30, 31, 32 and 300 wide: the last seed lies within reach of the one before it.
    for (int width : {40, 12, 1, 31, 95, 30, 32, 300}) {
        for (bool last_first : {false, true}) {
            SCOPED_TRACE("width " + std::to_string(width) + (last_first ? ", the edge's seed first" : ""));
            const int seeds = static_cast<int>(about_drip_seeds(width).size());
            // Holding back one draw per seed except the last lets the edge's seed be the first
            // that can start, so its drip meets columns the others have not touched.
            g_hold = last_first ? seeds - 1 : 0;
            about_random = held_then_lcg;
            const resource_picture p = picture(width, 10);
            about_drip d = about_drip_start(width, 10, 0xD4D0C8);
            int frames = 0;
            // The frame limit turns a reveal that never finishes into a failed check of unfinished
            // below instead of a hanging test.
            while (d.unfinished > 0 && frames < 10000) {
                const about_drip_rows rows = about_drip_frame(d, p.pixels.data());
                EXPECT_LE(0, rows.first);
                EXPECT_LE(rows.last, 10);
                ++frames;
            }
            EXPECT_EQ(d.unfinished, 0);
            EXPECT_TRUE(d.canvas == p.pixels);
            // At least 10 and not exactly 10, because a front moves several rows at a time and can
            // step past the bottom.
            for (int x = 0; x < width; ++x) EXPECT_GE(d.front[static_cast<size_t>(x)], 10) << "column " << x;
        }
    }
}

namespace {

class about_window_test : public program_windows_test {
protected:
    void SetUp() override {
        program_windows_test::SetUp();
        g_draws = 0;
        g_state = 1;
        about_random = lcg_draw;
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the window open; closing it here keeps it
        // from reaching the next test.
        if (about_is_open) app_about_close(nullptr);
        about_random = std::rand;
        // Null takes the test's clock out again, so a later test does not advance virtual time by
        // reading it.
        util_set_calendar_clock(nullptr);
        program_windows_test::TearDown();
    }
    static bool enabled(int command) {
        // The set holds one bit per command, eight to a byte: command 19 is bit 3 of byte 2.
        return (menus.menu_enabled_set[static_cast<size_t>(command / 8)] >> (command % 8) & 1) != 0;
    }
    static std::string item(int n) {
        const widget* w = about_items[static_cast<size_t>(n - about_first_item)].live();
        // A missing widget gets a text of its own, so it cannot pass for an empty one, which item
        // 7 is expected to be.
        return w ? text_of(w) : "<none>";
    }
    // The window's client pixels at its top left, as many as the picture has.
    static resource_picture shown(int w, int h) {
        // The pixels are read from the window's own surface, and the top byte is masked off so
        // that only the 24 bits of colour are compared.
        const plat_surface s = native_client(itf_window_of(about_window)->hwnd);
        resource_picture p{"shown", w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) p.pixels.push_back(s.row(y)[x] & 0xFFFFFF);
        return p;
    }
};

} // namespace

TEST_F(about_window_test, the_figures_come_from_the_scene_and_the_picture_ends_whole) {
    material_count = 3;
    light_count = 2;
    // A negative count has to appear as 0 faces.
    scene_face_count = -1;
    // Brings the menus up to date first, so the disabled command seen later is the window's doing.
    cmd_menus_update();
    EXPECT_TRUE(enabled(command_open_scene));
    ASSERT_EQ(app_about_open(), 1);
    EXPECT_EQ(about_is_open, 1);
    EXPECT_FALSE(enabled(command_open_scene)) << "the menus are busy while it is open";
    EXPECT_TRUE(enabled(command_quit));
    EXPECT_EQ(item(1), "Quilvar");
    EXPECT_EQ(item(2), "3 materials");
    EXPECT_EQ(item(3), "0 vertices");
    EXPECT_EQ(item(4), "0 faces");
    EXPECT_EQ(item(5), "2 lights");
    // The amount differs from run to run, so only its form is checked: in a text such as 1.5 MB
    // the point stands two characters before the space.
    const std::string memory = item(6);
    EXPECT_EQ(memory.substr(memory.find(' ')), " MB of memory used") << memory;
    EXPECT_EQ(memory[memory.find(' ') - 2], '.') << "one decimal: " << memory;
    EXPECT_EQ(item(7), "");

    const resource_picture logo = read_targa("ilogovue.tga");
    ASSERT_GT(logo.width, 0);
    // Compared right after opening: the reveal has run to its end by the time app_about_open
    // returns.
    EXPECT_TRUE(shown(logo.width, logo.height).pixels == logo.pixels);
    // The number of draws serves as a trace of the reveal: if it is unchanged after the second
    // call, no drip ran again.
    const int draws = g_draws;
    EXPECT_GT(draws, 0);
    EXPECT_EQ(app_about_open(), 1) << "open already";
    EXPECT_EQ(g_draws, draws) << "no second reveal";

    app_about_key(itf_window_of(about_window), 13);
    EXPECT_EQ(about_is_open, 0);
    EXPECT_EQ(itf_window_of(about_window), nullptr);
    EXPECT_TRUE(enabled(command_open_scene)) << "the full state again";
}

TEST_F(about_window_test, a_generated_picture_is_revealed_in_the_windows_pixels) {
    const resource_picture p = picture(40, 10);
    // Replaces the picture under the name the window loads, with a size and pixels known to the
    // test.
    ASSERT_TRUE(write_targa("ilogovue.tga", p));
    material_count = 0;
    scene_face_count = 12;
    ASSERT_EQ(app_about_open(), 1);
    EXPECT_EQ(item(4), "12 faces");
    EXPECT_TRUE(shown(40, 10).pixels == p.pixels);
    app_about_key(itf_window_of(about_window), 27);
    EXPECT_EQ(about_is_open, 0);
}

TEST_F(about_window_test, without_the_picture_the_texts_show_all_the_same) {
    std::remove("ilogovue.tga");
    scene_face_count = 5;
    ASSERT_EQ(app_about_open(), 1);
    EXPECT_EQ(item(4), "5 faces");
    EXPECT_EQ(g_draws, 0) << "no reveal";
    const plat_surface s = native_client(itf_window_of(about_window)->hwnd);
    // Where the picture would be, the window shows its plain background.
    EXPECT_EQ(s.row(10)[10] & 0xFFFFFF, static_cast<uint32_t>(itf_background(about_window)));
}

namespace {

// The calendar clock of the splash's wait: a quarter second of virtual time passes at every reading, and
// each reading notes which window is on top at the splash's middle.
std::vector<int> g_on_top;
int64_t quarter_steps() {
    plat_headless()->advance_ms(250);
    // Readings taken while the splash does not exist advance the time but note nothing.
    if (window_rec* w = itf_window_of(splash_window)) {
        int x = w->width / 2, y = w->height / 2;
        native_client_to_screen(w->hwnd, x, y);
        g_on_top.push_back(native_window_at(x, y) == w->hwnd ? 1 : 0);
    }
    return plat_headless()->calendar_seconds();
}

} // namespace

TEST_F(about_window_test, the_splash_stays_above_every_window_for_three_seconds) {
    g_on_top.clear();
    // The wait moves its own time forward by reading this clock, so the test does not sit through
    // three real seconds.
    util_set_calendar_clock(quarter_steps);
    const uint64_t before = plat_headless()->elapsed_ms;
    // Another window on top already: the splash goes above it.
    ASSERT_EQ(app_about_open(), 1);
    app_splash_open();
    EXPECT_EQ(splash_is_open, 1);
    EXPECT_GE(plat_headless()->elapsed_ms - before, 3000u);
    // The upper bound leaves a second for a clock that counts whole seconds, and one reading's
    // step of 250 ms.
    EXPECT_LE(plat_headless()->elapsed_ms - before, 4250u);
    // Without this check an empty record would pass the count below, which looks only for readings
    // with the splash covered.
    ASSERT_FALSE(g_on_top.empty());
    EXPECT_EQ(std::count(g_on_top.begin(), g_on_top.end(), 0), 0);

    app_splash_key(itf_window_of(splash_window), 27);
    EXPECT_EQ(splash_is_open, 0);
    EXPECT_EQ(itf_window_of(splash_window), nullptr);
    app_splash_close();
    EXPECT_EQ(splash_is_open, 0) << "closing it again does nothing";
}

TEST_F(about_window_test, the_splash_closes_by_enter_and_its_close_box_and_the_installer_does_not_wait) {
    util_set_calendar_clock(quarter_steps);
    app_splash_open();
    app_splash_key(itf_window_of(splash_window), 13);
    EXPECT_EQ(splash_is_open, 0);

    app_splash_open();
    test_click_close_box(itf_window_of(splash_window));
    // The click is only handled when messages are pumped, so the closed state is checked
    // afterwards.
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(splash_is_open, 0);
    EXPECT_EQ(itf_window_of(splash_window), nullptr);

    use_installer();
    const uint64_t before = plat_headless()->elapsed_ms;
    app_splash_open();
    EXPECT_EQ(splash_is_open, 1);
    // Each reading of the clock would add 250 ms, so an unchanged time shows that the installer's
    // splash did not read it at all.
    EXPECT_EQ(plat_headless()->elapsed_ms, before);
    app_splash_close();
}

TEST_F(about_window_test, a_window_opened_meanwhile_stays_below_and_choosing_it_again_brings_it_forward) {
    ASSERT_EQ(app_about_open(), 1);
    const window_rec* about = itf_window_of(about_window);
    ASSERT_NE(about, nullptr);
    // A palette the program opens on its own while the about window is up (a scene's first panel).
    window_rec* panel = win_create(10, 10, 60, 40, 1, "panel", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(compositor.focus, about->hwnd) << "Enter and Escape still reach the about window";
    EXPECT_GT(native_find(about->hwnd)->order, native_find(panel->hwnd)->order);

    // Covered later all the same, it comes forward with the keys when chosen again.
    native_raise(panel->hwnd);
    native_set_focus(panel->hwnd);
    native_msg m;
    // Sent to the main window as the system menu's command, with the about window already open:
    // the call has to bring it forward and give it the keys.
    m.hwnd = draw_port.main_window;
    m.type = msg_type::system_command;
    m.a = system_command_about;
    native_send(m);
    EXPECT_EQ(compositor.focus, about->hwnd);
    EXPECT_GT(native_find(about->hwnd)->order, native_find(panel->hwnd)->order);
    // The key goes to whichever window has the focus, so the about window closing confirms that it
    // really got the keys back.
    test_key_down(key_return);
    ASSERT_TRUE(test_pump_all());
    EXPECT_EQ(about_is_open, 0);
    // The panel belongs to the test, and closing the about window does not remove it.
    win_destroy(panel);
}
