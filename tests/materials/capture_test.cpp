// The shader capture tool over the headless render window, with the library browser open on a category:
// the square's zones, cursors and dragging, the files of a capture (shader, picture copies, preview) and
// its new entry, and a capture whose files cannot be written.
#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/run.h"
#include "app/window_procs.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "library_fixture.h"
#include "materials/capture.h"
#include "materials/lib_browser.h"
#include "materials/selection.h"
#include "materials/shader_library.h"
#include "render/render_display.h"
#include "render/render_window.h"
#include "render/visibility.h"
#include "scene_builder.h"
#include "shader_builder.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"
#include "tests/render/render_view_fixture.h"
#include "tests/ui/user_steps.h"
#include "ui/interface_glue.h"
#include "ui/platform/cursor.h"
#include "ui/platform/test_input.h"
#include "ui/question_box.h"
#include "ui/status_line.h"
#include "ui/widget.h"

namespace {

// Runs the capture tool on a headless render window and compares the tool's state, the shaders
// folder, the library entries and the window's pixels with expected values. A test calls brick to
// get a current material and an open library category, fills the render image where colours
// matter, then starts the tool and acts through clicks, keys or a direct capture_save. Tests that
// need another image size or zoom call size_view before brick, because brick allocates the
// material's mask from the view's values at that moment. The image leaves the 160-pixel square 32
// columns and 16 rows of travel.
constexpr int image_w = 192, image_h = 176;

// The tool, the material table and the view are globals shared by every test in the process, so
// what SetUp or brick puts there has to be undone in TearDown.
class capture_test : public library_test {
protected:
    void SetUp() override {
        library_test::SetUp();
        // Paged memory and the scene arrays come first, since size_view then sizes the preview
        // buffers and opens the window on them.
        vm_init([](int) {});
        app_alloc_scene_arrays();
        size_view(image_w, image_h, 1);
        capture_state = capture_state_rec{};
        status_open();
    }
    void TearDown() override {
        // The tool is stopped while its window still exists, and armed file faults are cleared
        // even when a failed assertion ended the test early, so that they can't hit the next test.
        capture_stop();
        capture_state = capture_state_rec{};
        fio_clear_faults();
        status_close();
        lib_browser_close(0);
        for (int32_t i = 0; i < material_count; ++i) {
            tree_free(material_table[size_t(i)].tree);
            graph_free(material_table[size_t(i)].graph);
            mem_free(material_masks[size_t(i)]);
            // The mask array outlives the test, so a freed pointer must not remain in it.
            material_masks[size_t(i)] = nullptr;
        }
        material_count = 0;
        tex_free_all();
        render_view_release();
        library_test::TearDown();
    }

    // The sizes are globals that the three calls read, so they are assigned first; the buffers are
    // then resized before the window is placed and opened.
    static void size_view(int w, int h, int zoom) {
        view_width = w;
        view_height = h;
        view_zoom = zoom;
        app_size_preview_buffers();
        render_win_place();
        render_win_open();
    }
    // Row 0 is the bottom of the picture: line y from the top is row view_height - 1 - y. The
    // pointer is asked for again for each row, as the image is reached through paged memory.
    static uint32_t* image_row(int r) { return reinterpret_cast<uint32_t*>(vm_at(render_image, r)); }
    // A plain function pointer, so a lambda passed here can't capture; colours may depend only on
    // the column and the row.
    static void fill_image(uint32_t (*colour)(int x, int row)) {
        for (int r = 0; r < view_height; ++r)
            for (int x = 0; x < view_width; ++x) image_row(r)[x] = colour(x, r);
    }
    // The current material "Brick" with that tree, seen in the view, from that shader file; a category of
    // two entries open in the browser.
    void brick(tree_node* tree, const char* shader_file = "", int entries = 2) {
        const int32_t m = build_material_with_tree("Brick", tree);
        material& mat = material_table[size_t(m)];
        text_copy(mat.shader_file, shader_file, material_name_size);
        // Marks the material as visible; the test of the warning clears this flag again after
        // calling brick.
        mat.flags |= MAT_ON_SCREEN;
        material_masks[size_t(m)] = static_cast<uint32_t*>(mem_alloc(size_t(view_mask_bytes)));
        // Sets every bit in the first view_dirty_words words of the new mask, so that no part of
        // them depends on what the allocation held.
        std::fill_n(material_masks[size_t(m)], view_dirty_words, 0xFFFFFFFFu);
        sel_set_material(m);
        std::vector<std::string> files;
        // The letter repeats after 26 entries but the number doesn't, so names stay unique: entry
        // 0 is "a0.qsd", entry 26 is "a26.qsd". These are only list entries; no such files are
        // written to the folder.
        for (int i = 0; i < entries; ++i) files.push_back(std::string(1, char('a' + i % 26)) + std::to_string(i) + ".qsd");
        // A failed ASSERT here returns from brick alone; the calling test carries on.
        ASSERT_NE(show_test_category(files), nullptr);
    }
    // A set, because the order of a directory walk is unspecified; two calls can be compared
    // directly to find files added or left behind.
    std::set<std::string> shader_files() const {
        std::set<std::string> out;
        for (const auto& f : std::filesystem::directory_iterator(path("shaders"))) out.insert(f.path().filename().string());
        return out;
    }
    // A press and release at a point of the render window.
    static void click(int x, int y) {
        // The button stays down for two polls before it is released, so the press is handled as a
        // held button before the release arrives.
        user_move(render_window, x, y);
        user_press();
        user_polls(2);
        user_release();
        user_polls(1);
    }
    static std::string status_text() { return status_line.shown_text.data(); }
    // Two plain maps (no map of the shader) on the pictures 0 and 1 of shader "S.qsd".
    tree_node* two_picture_maps() const {
        tree_map* inner = shader_map(shader_leaf({90, 60, 30}));
        // This assignment replaces the flags from shader_map. It matters for the file name: a map
        // left as shader_map makes it gives a capture ending in "m", while these give a plain
        // "ZZ02".
        inner->map_flags = MAP_KEEP_U;
        inner->texture = tex_add("S1.tga", 0, path("shaders").c_str());
        tree_map* outer = shader_map(inner);
        outer->map_flags = MAP_KEEP_U;
        // The outer map holds picture 0 and the inner one picture 1, so a walk from the root meets
        // the pictures in numerical order, which is the order map_pictures returns.
        outer->texture = tex_add("S0.tga", 0, path("shaders").c_str());
        return outer;
    }
    // The pictures named by the chain of maps of that shader file, read back from the shaders folder; "?"
    // for a map without a picture.
    static std::vector<std::string> map_pictures(const char* file) {
        std::vector<std::string> out;
        // An unreachable folder gives an empty list, which fails the caller's comparison.
        if (!folder_enter_shaders()) return out;
        tree_node* tree = nullptr;
        material reader{};
        graph* g = qsd_read_file(file, &tree, &reader);
        // The walk stops at the first node that isn't a map, normally the leaf, so the cast to
        // tree_map is made only for nodes of kind 'm'.
        for (const tree_node* n = tree; n && n->kind == 'm'; n = static_cast<const tree_map*>(n)->child) {
            const auto* record = tex_record(static_cast<const tree_map*>(n)->texture);
            out.emplace_back(record ? record->name : "?");
        }
        // The names are already copied into strings, so the tree and graph read from the file can
        // be freed before returning.
        tree_free(tree);
        graph_free(g);
        return out;
    }
};

struct zone_case {
    int column, row, zone;
};

// Both limits of the border belong to it: around the left edge at 20, columns 15 to 25 are border,
// 14 is outside and 26 inside. Around the bottom edge at 170 the last border row is 175, so 176 is
// outside.
TEST(capture_zones, lie_5_pixels_either_side_of_the_outline) {
    // The square's corner at (20, 10): columns 20 to 180, rows 10 to 170.
    const zone_case cases[] = {
        {14, 50, capture_outside}, {15, 50, capture_border}, {25, 50, capture_border}, {26, 50, capture_inside},
        {174, 50, capture_inside}, {175, 50, capture_border}, {185, 50, capture_border}, {186, 50, capture_outside},
        {60, 4, capture_outside},  {60, 5, capture_border},  {60, 16, capture_inside}, {60, 165, capture_border},
        {60, 176, capture_outside}, {14, 4, capture_outside},
    };
    // The point is appended to the failure message because all cases share one assertion.
    for (const zone_case& c : cases)
        EXPECT_EQ(capture_zone_of(c.column, c.row, 20, 10), c.zone) << c.column << ", " << c.row;
}

TEST_F(capture_test, a_capture_takes_the_next_name_copies_the_pictures_and_lists_the_shader) {
    // With 00 and 01 taken, the capture must become ZZ02, and its picture copies add their own
    // digit: ZZ020.tga, ZZ021.tga.
    for (const char* f : {"ZZ00.qsd", "ZZ01.qsd"}) write_file(shaders(f), "! \"x\" \"taken\"\n");
    // Left by a deleted shader of the new name: replaced.
    write_file(shaders("ZZ02.prw"), "stale");
    write_file(shaders("S0.tga"), "picture 0");
    write_file(shaders("S1.tga"), "picture 1");
    // Picture 2 is absent, so copying ends after picture 1 and ZZ023.tga must not appear.
    write_file(shaders("S3.tga"), "after the gap");
    // The browser on its second page.
    brick(two_picture_maps(), "S.qsd", 40);
    ASSERT_EQ(lib_browser_page(1), 1);
    const int first = lib_browser_first_visible();
    // A page that starts past entry 0 is required, otherwise inserting at the head of the page and
    // at the head of the list would look the same.
    ASSERT_GT(first, 0);
    fill_image([](int, int) { return 0x808080u; });
    // Command 6, enabled while the browser shows.
    cmd_menus_update();
    cmd_dispatch(command_capture);
    ASSERT_EQ(capture_state.active, 1);
    // From a fresh state the square is centred: 192 / 2 - 80 = 16 and 176 / 2 - 80 = 8.
    EXPECT_EQ(capture_state.x, image_w / 2 - 80);
    EXPECT_EQ(capture_state.y, image_h / 2 - 80);
    EXPECT_EQ(indicator_draw, &capture_overlay_redraw);
    // At zoom 1 window and image coordinates agree, so the centre (96, 88) lies well inside the
    // square and the click saves.
    click(image_w / 2, image_h / 2);
    EXPECT_EQ(capture_state.active, 0);
    EXPECT_EQ(indicator_draw, nullptr);

    EXPECT_EQ(read_file(shaders("ZZ020.tga")), "picture 0");
    EXPECT_EQ(read_file(shaders("ZZ021.tga")), "picture 1");
    EXPECT_FALSE(exists(shaders("ZZ023.tga")));
    ASSERT_TRUE(exists(shaders("ZZ02.qsd")));
    // Read back from the written file, so this shows the names stored on disk and not those of the
    // material in memory.
    EXPECT_EQ(map_pictures("ZZ02.qsd"), (std::vector<std::string>{"ZZ020.tga", "ZZ021.tga"}));

    // A uniform square packs to a few bytes and unpacks to 6400 grey pixels.
    int count = 0;
    // The preview is 80 by 80, hence 6400 pixels; count receives the packed size, which stays
    // under 256 for a single colour.
    const std::vector<uint32_t> preview = read_test_preview(shaders("ZZ02.prw"), &count);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 256);
    EXPECT_EQ(read_file(shaders("ZZ02.prw"))[0], 0);
    EXPECT_EQ(preview, std::vector<uint32_t>(6400, 0x808080u));

    // The entry heads the page, under the material's name, and its cell shows the preview.
    const lib_category& c = lib_categories[0];
    ASSERT_EQ(c.entry_count, 41);
    EXPECT_STREQ(c.entries[first].file_name, "ZZ02.qsd");
    EXPECT_STREQ(c.entries[first].labels[lib_language], "Brick");
    // The entry that headed the page has moved down one place; its name is rebuilt by the rule
    // brick uses.
    EXPECT_EQ(std::string(c.entries[first + 1].file_name), std::string(1, char('a' + first % 26)) + std::to_string(first) + ".qsd");
    EXPECT_EQ(lib_browser.count, 41);
    EXPECT_EQ(lib_browser_first_visible(), first);
    EXPECT_EQ(lib_changed, 1);
    const lib_browser_layout_rec& l = lib_browser.layout;
    // The 80-pixel preview is centred in its cell, so half the spare width and height plus 41
    // lands near its middle, away from the cell's frame.
    EXPECT_EQ(pixel(itf_window_of(lib_browser_window), l.origin_x + (l.cell_w - 80) / 2 + 41,
                    l.origin_y + (l.cell_h - 80) / 2 + 41),
              0x808080u);
}

TEST_F(capture_test, a_map_of_the_shader_names_the_capture_m_and_the_preview_is_the_scaled_square) {
    brick(shader_map(shader_leaf({20, 200, 90})));
    // Each channel varies differently by column and row, so a shifted, flipped or channel-swapped
    // preview gives other means. Column 17 of row 166 has red 119, green 498 - 256 = 242 and blue
    // 183.
    fill_image([](int x, int row) {
        return uint32_t(x * 7 % 256) << 16 | uint32_t(row * 3 % 256) << 8 | uint32_t((x + row) % 256);
    });
    // An off-centre place that fits the image must survive capture_start unchanged, and it also
    // makes the sampled area differ from the default one.
    capture_state.x = 17;
    capture_state.y = 9;
    capture_start();
    ASSERT_EQ(capture_state.active, 1);
    EXPECT_EQ(capture_state.x, 17);
    // Enter saves as a click inside does.
    capture_key(render_window, 13);
    EXPECT_EQ(capture_state.active, 0);
    EXPECT_TRUE(exists(shaders("ZZ00m.qsd")));
    const std::vector<uint32_t> preview = read_test_preview(shaders("ZZ00m.prw"));
    ASSERT_EQ(preview.size(), 6400u);
    // The box filter of the preview scaler: square pixel k of 160 falls in preview pixel k x 79 / 159, whose
    // colour is the mean of its pixels. The square's top is image row H - 1 - y.
    std::vector<std::array<int, 4>> sums(6400, {0, 0, 0, 0});
    for (int i = 0; i < 160; ++i)
        for (int k = 0; k < 160; ++k) {
            const uint32_t p = image_row(image_h - 1 - (9 + i))[17 + k];
            // Evaluated from left to right, so the row is truncated before it is multiplied by 80.
            // Columns 0 to 2 fall in preview column 0, columns 3 and 4 in column 1, and column 159
            // alone in column 79.
            std::array<int, 4>& s = sums[size_t(i * 79 / 159 * 80 + k * 79 / 159)];
            s[0] += int(p >> 16 & 255);
            s[1] += int(p >> 8 & 255);
            s[2] += int(p & 255);
            ++s[3];
        }
    int worst = 0;
    for (int i = 0; i < 6400; ++i) {
        const uint32_t got = preview[size_t(i)];
        const int channels[3] = {int(got >> 16 & 255), int(got >> 8 & 255), int(got & 255)};
        // Every preview pixel received at least one sample, so the count is never zero. Only the
        // largest difference is kept, giving one result for all 19200 channel values.
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(channels[k] - sums[size_t(i)][k] / sums[size_t(i)][3]));
    }
    EXPECT_LE(worst, capture_tolerance);
}

TEST_F(capture_test, a_press_outside_stops_escape_stops_and_the_place_is_kept) {
    brick(shader_leaf({1, 2, 3}));
    capture_start();
    ASSERT_EQ(capture_state.active, 1);
    // The square starts at column 16, so its border begins at 11 and column 3 is outside; the tool
    // must end without writing a file.
    click(3, 100);
    EXPECT_EQ(capture_state.active, 0);
    EXPECT_EQ(shader_files(), std::set<std::string>{});
    // The canvas has its ordinary press handler back, so later clicks no longer reach the tool.
    EXPECT_EQ(render_view_widget->callbacks.press, &ui_on_canvas_press);
    capture_start();
    capture_key(render_window, 27);
    EXPECT_EQ(capture_state.active, 0);
    EXPECT_EQ(shader_files(), std::set<std::string>{});
    EXPECT_EQ(win_cursor_index, 0);
}

TEST_F(capture_test, the_border_drags_the_square_up_to_the_image_edges_and_the_cursor_follows_the_zone) {
    brick(shader_leaf({1, 2, 3}));
    capture_start();
    const int x0 = capture_state.x, y0 = capture_state.y;
    struct point_case {
        int x, y, cursor;
    };
    for (const point_case& c : {point_case{x0 - 20, y0 + 80, capture_cursor_outside},
                                point_case{x0 + 2, y0 + 80, capture_cursor_border},
                                point_case{x0 + 80, y0 + 80, capture_cursor_inside}}) {
        user_move(render_window, c.x, c.y);
        capture_hover(render_window);
        EXPECT_EQ(win_cursor_index, c.cursor) << c.x;
    }
    // The pointer is still at the centre from the last case; holding Ctrl must make the inside act
    // as border, so the square can be dragged from there too.
    user_key(plat_key::key_ctrl, true);
    capture_hover(render_window);
    EXPECT_EQ(win_cursor_index, capture_cursor_border);
    user_key(plat_key::key_ctrl, false);

    user_move(render_window, x0 + 2, y0 + 80);
    user_press();
    user_polls(1);
    // A move of 100 pixels both ways would put the corner at (116, 108), but the square must stop
    // at 192 - 160 = 32 and 176 - 160 = 16.
    test_move_to(render_window, x0 + 102, y0 + 180);
    ASSERT_TRUE(test_pump_all());
    user_polls(2);
    EXPECT_EQ(capture_state.x, image_w - 160);
    EXPECT_EQ(capture_state.y, image_h - 160);
    // Letting go after a drag neither saves nor ends the tool; only the pressing state is cleared
    // below.
    EXPECT_EQ(capture_state.active, 1);
    user_release();
    user_polls(1);
    EXPECT_EQ(capture_state.pressing, 0);
    EXPECT_EQ(shader_files(), std::set<std::string>{});

    // Another window taking the activation ends the tool; the square keeps its place for the next run.
    window_rec* other = open(60, 40, 0, 10, 500);
    ASSERT_NE(other, nullptr);
    win_activate(other);
    EXPECT_EQ(capture_state.active, 0);
    win_activate(render_window);
    capture_start();
    EXPECT_EQ(capture_state.x, image_w - 160);
    EXPECT_EQ(capture_state.y, image_h - 160);
}

TEST_F(capture_test, the_square_is_two_xor_outlines_at_the_windows_zoom) {
    size_view(image_w, image_h, 2);
    brick(shader_leaf({1, 2, 3}));
    fill_image([](int, int) { return 0x404040u; });
    render_win_blit_all();
    capture_start();
    ASSERT_EQ(capture_state.active, 1);
    // State is in image pixels and the window in zoomed ones, so at zoom 2 the corner (16, 8) is
    // at (32, 16) and the side is 320. The line sampled is 50 below the top, where only the
    // vertical edges cross.
    const int left = capture_state.x * 2, top = capture_state.y * 2, side = 320;
    const int y = top + 50;
    EXPECT_EQ(pixel(render_window, left, y), 0x404040u ^ 0xFFFFFFu);
    // The second outline lies one pixel outside the first, so two neighbouring pixels are inverted
    // to 0xBFBFBF and the next one inwards keeps its grey.
    EXPECT_EQ(pixel(render_window, left - 1, y), 0x404040u ^ 0xFFFFFFu);
    EXPECT_EQ(pixel(render_window, left + 1, y), 0x404040u);
    EXPECT_EQ(pixel(render_window, left + side - 1, y), 0x404040u ^ 0xFFFFFFu);
    EXPECT_EQ(pixel(render_window, left + side, y), 0x404040u ^ 0xFFFFFFu);
    EXPECT_EQ(pixel(render_window, left + side - 2, y), 0x404040u);
    // A blit of the view goes under the square, not over it.
    render_win_blit_all();
    // Inverted exactly once: a second xor without a fresh image under it would have brought back
    // 0x404040.
    EXPECT_EQ(pixel(render_window, left, y), 0x404040u ^ 0xFFFFFFu);
    capture_stop();
    EXPECT_EQ(pixel(render_window, left, y), 0x404040u);
    EXPECT_EQ(pixel(render_window, left - 1, y), 0x404040u);
}

TEST_F(capture_test, an_image_smaller_than_the_square_does_not_start_at_any_zoom) {
    size_view(96, 96, 2);
    brick(shader_leaf({1, 2, 3}));
    // The enlarged view is wide enough for the square, so the refusal can only come from the image
    // itself, which is 96 pixels a side.
    ASSERT_GE(view_shown_width, 160);
    capture_start();
    EXPECT_EQ(capture_state.active, 0);
}

TEST_F(capture_test, a_material_out_of_view_is_warned_of_and_still_captured) {
    brick(shader_leaf({1, 2, 3}));
    // Cleared after brick, which sets it; the warning must appear while the tool still starts.
    material_table[size_t(cur_material_index)].flags &= ~MAT_ON_SCREEN;
    capture_start();
    EXPECT_EQ(capture_state.active, 1);
    EXPECT_EQ(status_text(), std::string(msg_format_warning(capture_warning_not_shown)));
}

TEST_F(capture_test, the_installers_mode_rewrites_only_the_materials_own_preview) {
    write_file(shaders("S.qsd"), "! \"s\" \"S\"\n");
    write_file(shaders("S.prw"), "old");
    brick(shader_leaf({1, 2, 3}), "S.qsd");
    fill_image([](int, int) { return 0x406080u; });
    // In this mode the preview is written beside the material's own shader file, which is why
    // brick is given "S.qsd"; no numbered name is taken and no entry added.
    capture_set_preview_only(1);
    capture_start();
    EXPECT_EQ(capture_save(), 1);
    EXPECT_EQ(read_test_preview(shaders("S.prw")), std::vector<uint32_t>(6400, 0x406080u));
    EXPECT_EQ(shader_files(), (std::set<std::string>{"S.qsd", "S.prw"}));
    EXPECT_EQ(lib_categories[0].entry_count, 2);
}

TEST_F(capture_test, a_picture_that_cannot_be_copied_keeps_its_old_name_in_the_shader) {
    write_file(shaders("S0.tga"), "picture 0");
    write_file(shaders("S1.tga"), "picture 1");
    // Made before the capture: the failed copy leaves it as it was.
    write_file(shaders("ZZ000.tga"), "older");
    brick(two_picture_maps(), "S.qsd");
    // Taken before the capture, so it already holds the older ZZ000.tga; comparing whole sets also
    // catches temporary files left over.
    std::set<std::string> expected = shader_files();
    capture_start();
    // The first rename puts picture 0's copy in place.
    fio_fail(fio_op::rename, 0);
    EXPECT_EQ(capture_save(), 1);
    fio_clear_faults();
    for (const char* f : {"ZZ00.qsd", "ZZ00.prw", "ZZ001.tga"}) expected.insert(f);
    EXPECT_EQ(shader_files(), expected);
    EXPECT_EQ(read_file(shaders("ZZ000.tga")), "older");
    EXPECT_EQ(read_file(shaders("ZZ001.tga")), "picture 1");
    EXPECT_EQ(map_pictures("ZZ00.qsd"), (std::vector<std::string>{"S0.tga", "ZZ001.tga"}));
    EXPECT_EQ(lib_categories[0].entry_count, 3);
}

struct failure_case {
    const char* name;
    bool pictures;
    int renames_before; // successful renames before the one that fails
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class capture_failures : public capture_test, public ::testing::WithParamInterface<failure_case> {};

TEST_P(capture_failures, leave_no_file_of_the_capture_and_no_entry) {
    if (GetParam().pictures) {
        write_file(shaders("S0.tga"), "picture 0");
        write_file(shaders("S1.tga"), "picture 1");
        // A picture of the new name made before the capture stays.
        write_file(shaders("ZZ001.tga"), "older");
    }
    brick(shader_leaf({1, 2, 3}), "S.qsd");
    // Taken after brick and before the start; S.qsd is only a name here, as the test never writes
    // it.
    const std::set<std::string> before = shader_files();
    capture_start();
    // Without pictures the first rename is the shader's. With two pictures, their copies and the
    // shader make three successes, so the fourth, the preview's, fails and all three finished
    // files must be removed again.
    fio_fail(fio_op::rename, GetParam().renames_before);
    EXPECT_EQ(capture_save(), 0);
    fio_clear_faults();
    EXPECT_EQ(shader_files(), before);
    EXPECT_EQ(lib_categories[0].entry_count, 2);
    // The list must not be marked for saving when nothing was added.
    EXPECT_EQ(lib_changed, 0);
    EXPECT_EQ(status_text(), std::string(msg_format_warning(capture_warning_not_written)));
}

// The pictures' copies, then the shader, then the preview are each renamed into place.
const failure_case failure_cases[] = {
    {"the_shader", false, 0},
    {"the_preview", true, 3},
};
// The generator's result becomes part of the test name, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(writes, capture_failures, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
