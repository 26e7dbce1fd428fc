// The installer's run pieces one by one: its resource names, the paged memory's handler, "open.tga" and
// the final-render functions that do nothing in its profile.
#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/paged_array.h"
#include "images/named_images.h"
#include "installer/run.h"
#include "installer_fixture.h"
#include "render/render_display.h"
#include "render/render_progress.h"
#include "render/render_run.h"
#include "render/render_settings.h"
#include "ui/platform/cursor.h"

namespace {

class inst_run_test : public installer_test {};

TEST_F(inst_run_test, resource_names_take_the_installer_prefix_in_one_buffer) {
    // The %d passes through unformatted; it is left for the caller to fill in.
    const char* a = inst_resource_name("%d.itf");
    EXPECT_STREQ(a, "quilvar%d.itf");
    for (const char* suffix : {"%d.mes", "%d.mnu", ".pal", ".def", ".prf", ".cmd"})
        EXPECT_EQ(std::string(inst_resource_name(suffix)), std::string("quilvar") + suffix);
    // Compares addresses, not text. A name must be used or copied before the next call, which is
    // why the loop above makes a string of each result.
    EXPECT_EQ(inst_resource_name(".pal"), a) << "each call overwrites the last";
    EXPECT_STREQ(g_profile.defaults_file, "quilvar.def");
    EXPECT_STREQ(g_profile.resource_prefix, "quilvar");
}

TEST_F(inst_run_test, the_cursor_table_of_the_installer_shows_program_cursor_101_at_18) {
    cursor_table_fill();
    EXPECT_EQ(cursor_table[18], 101);
    EXPECT_FALSE(cursor_id_is_system(cursor_table[18]));
    // The table depends on the current profile, so it is filled again after the switch. The same
    // entry 18 then holds a system cursor.
    use_renderer();
    cursor_table_fill();
    EXPECT_TRUE(cursor_id_is_system(cursor_table[18]));
}

TEST_F(inst_run_test, open_tga_is_read_and_leaves_no_named_image) {
    // The counter may already be above zero, so the test looks at its growth.
    const int64_t before = imgreg.bytes_loaded;
    inst_preload_open_picture();
    EXPECT_EQ(imgreg.bytes_loaded, before) << "no file, nothing read";
    // An 18-byte Targa header for uncompressed true colour, 2 by 1 pixels at 24 bits, top row
    // first, then six bytes of colour. In memory a pixel takes four bytes, so the counter grows by
    // 2 * 4 = 8.
    write_file("open.tga", bytes_of({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 10, 20, 30, 40, 50, 60}));
    inst_preload_open_picture();
    EXPECT_EQ(imgreg.bytes_loaded, before + 8) << "two pixels";
    EXPECT_EQ(imgreg_find("-fool"), nullptr);
}

// The paged memory's codes: the alert each shows (as the error file, with no windows up) and the end.
struct vm_code_case {
    int code;
    int alert;  // 0: ignored
};

class inst_vm_error_test : public installer_test, public ::testing::WithParamInterface<vm_code_case> {};

TEST_P(inst_vm_error_test, alerts_after_freeing_and_ends_with_0_or_ignores) {
    // The message file must be in the test's folder under the installer's prefix before msg_load
    // looks for it.
    write_file("quilvar0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
    msg_load(0);
    // Stands in for memory held by a render. A null pointer afterwards shows that the handler
    // freed it before ending.
    render_row = static_cast<uint32_t*>(mem_alloc(64));
    const int code = GetParam().code;
    if (GetParam().alert == 0) {
        // No value means that the call returned normally. An ignored code must also leave the row
        // allocated, so the test frees it itself.
        EXPECT_EQ(run_to_end([&] { inst_vm_error(code); }), std::nullopt);
        EXPECT_NE(render_row, nullptr);
        mem_free(render_row);
        render_row = nullptr;
        return;
    }
    err_format(GetParam().alert);
    // Copied before the handler runs, because that may format its own message into the same
    // buffer.
    const std::string expected = msg_buffer;
    EXPECT_PROGRAM_END(0, inst_vm_error(code));
    EXPECT_EQ(render_row, nullptr);
    EXPECT_EQ(read_file(path("-ERRORS.QVL")), expected);
}

INSTANTIATE_TEST_SUITE_P(codes, inst_vm_error_test,
                         ::testing::Values(vm_code_case{1, 32}, vm_code_case{4, 32}, vm_code_case{2, 31},
                                           vm_code_case{3, 30}, vm_code_case{6, 30}, vm_code_case{5, 0},
                                           vm_code_case{7, 0}),
                         [](const auto& info) { return "code_" + std::to_string(info.param.code); });

TEST_F(inst_run_test, the_final_render_functions_do_nothing_and_a_row_is_written) {
    render_settings s{};
    // 77 and 55 are arbitrary marks: an init or reset that did any work would be expected to
    // change them.
    s.width = 77;
    render_settings_init(&s);
    EXPECT_EQ(s.width, 77);
    cur_render_settings.width = 55;
    render_settings_reset();
    EXPECT_EQ(cur_render_settings.width, 55);
    // Larger than the text needs, since render_set_extension appends in place once the renderer's
    // profile is on.
    char name[256] = "picture.xyz";
    render_set_extension(name, 0);
    EXPECT_STREQ(name, "picture.xyz");
    const pixel32 row[2]{};
    EXPECT_EQ(render_write_row(row, 2), 1) << "no file is open";
    render_progress_tick();
    render_apply_option_changes();
    render_run(nullptr, 0);
    EXPECT_EQ(final_render_running, 0);
    // The same call now has an effect, which shows that the profile decides. The suffix is added
    // behind .xyz, not put in its place.
    use_renderer();
    render_set_extension(name, 0);
    EXPECT_STREQ(name, "picture.xyz.tga");
}

} // namespace
