// Final renders that fail or are stopped: the file keeps what was written, the alert says why, and the
// image counts as stopped.
#include <string>

#include "decoded_picture.h"
#include "final_run_fixture.h"
#include "ui/platform/test_input.h"
#include "ui/progress_window.h"

namespace {

using render_failure_test = final_run_test;

} // namespace

// Runs final renders from a row source instead of the ray tracer, while file faults, a key press
// or a shortage of disk space stop them. Each test sets the picture with settings, then the source
// with rows_from, then any fault, and calls render_run. It then compares the alerts, render_abort
// and the file with rows, which collects what the source delivered. Faults are cleared right after
// the run, so that reading the file back is not hit by them.
TEST_F(render_failure_test, a_short_write_stops_with_the_rows_so_far_in_the_file) {
    // Rows of 1200 bytes: the stream's buffer goes out about every 54 rows.
    settings(400, 300, render_type_plain_targa);
    rows_from(test_pattern);
    // The header's flush and one full buffer go through, the next write comes short.
    fio_fail(fio_op::write, 2);
    render_run(nullptr, 0);
    fio_clear_faults();
    EXPECT_EQ(alerts(), std::vector<int>{2});
    EXPECT_EQ(render_abort, 1);
    EXPECT_TRUE(cur_render_settings.name[0] == 0) << "a stopped image keeps no name";
    const auto kept = complete_rows_of("image.tga");
    EXPECT_GT(kept.size(), 0u);
    // Rows still in the stream's buffer at the failure were delivered but did not reach the file,
    // so the file holds fewer than were made.
    EXPECT_LT(kept.size(), rows.size());
    for (size_t j = 0; j < kept.size(); ++j)
        for (size_t x = 0; x < kept[j].size(); ++x) {
            // At 1200 / 400 = 3 bytes a pixel the file has no alpha, so the expected pixel is
            // compared with alpha 0.
            pixel32 want = rows[j][x];
            want.a = 0;
            ASSERT_EQ(kept[j][x], want) << x << "," << j;
        }
}

// Buffered data may reach the disk only at the close, so its failure counts like a failed write,
// even after the last row was delivered.
TEST_F(render_failure_test, a_failed_close_is_a_stopped_image) {
    settings(40, 30);
    rows_from(test_pattern);
    fio_fail(fio_op::close);
    render_run(nullptr, 0);
    fio_clear_faults();
    EXPECT_EQ(alerts(), std::vector<int>{2});
    EXPECT_EQ(render_abort, 1);
    EXPECT_TRUE(cur_render_settings.name[0] == 0);
}

TEST_F(render_failure_test, an_output_that_cannot_be_created_is_alert_21) {
    settings(40, 30);
    rows_from(test_pattern);
    // The 0 lets no open through first, so the run ends before a row is asked for.
    fio_fail(fio_op::open, 0, 50);
    render_run(nullptr, 0);
    fio_clear_faults();
    EXPECT_EQ(alerts(), std::vector<int>{21});
    EXPECT_EQ(render_abort, 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(exists("image.tga"));
    EXPECT_EQ(final_render_window, nullptr);
}

TEST_F(render_failure_test, a_stop_while_the_faces_are_filed_leaves_the_header_only) {
    build_sphere(build_material("ball", rgb_triple{200, 40, 40}), vec3{0, 0, 0}, 50, 24, 24);
    build_finish();
    // The mesh has to be large enough for the filing to poll for keys. vm_last gives the last
    // index, so the count is one more.
    ASSERT_GT(vm_last(scene_face_array) + 1, 1024);
    settings(40, 30);
    rows_from(test_pattern);
    // Escape in the progress window, from the first poll of the filing.
    from_the_loop([] { press_keys("\x1b"); });
    render_run(nullptr, 0);
    EXPECT_EQ(progress_cancel, 1);
    EXPECT_EQ(render_abort, 1);
    EXPECT_TRUE(rows.empty());
    const std::string bytes = read_file("image.tga");
    // A Targa header is 18 bytes, followed by an id text whose length is in byte 0; an id of 20
    // bytes would give 38. The cast keeps a length above 127 from turning negative.
    EXPECT_EQ(bytes.size(), size_t(18) + uint8_t(bytes[0]));
    EXPECT_FALSE(progress_state.open);
}

TEST_F(render_failure_test, a_picture_of_one_pixel_renders) {
    settings(1, 1, render_type_plain_targa, 1);
    rows_from(test_pattern);
    render_run(nullptr, 0);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(render_abort, 0);
    // A single column or row has no neighbour to step to, so both scales must be 0 and not the
    // outcome of a division by zero.
    EXPECT_EQ(render_display.hscale, 0.0);
    EXPECT_EQ(render_display.vscale, 0.0);
    const auto kept = complete_rows_of("image.tga");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0], test_pattern(0, 0));
    // A second decoder confirms the file where it is installed; without it the test still passes
    // on its own reader.
    if (tool_installed("/usr/bin/tgatoppm")) {
        auto got = netpbm_decode("image.tga", false, true);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->at(0, 0), test_pattern(0, 0));
    }
}

TEST_F(render_failure_test, the_free_disk_space_is_checked_only_where_it_is_known) {
    struct space_case {
        int64_t free_bytes;
        size_t rows_written;
        std::vector<int> alerts;
    };
    static int64_t answer = 0;
    render_free_space = [] { return answer; };
    // A free space of -1 means unknown and lets all 60 rows through. 100000 bytes is just enough;
    // one byte less stops the image with alert 2 after 21 rows, which stay in the file.
    for (const space_case& c : {space_case{-1, 60, {}}, space_case{100000, 60, {}}, space_case{99999, 21, {2}}}) {
        SCOPED_TRACE(c.free_bytes);
        answer = c.free_bytes;
        alerts().clear();
        rows.clear();
        settings(16, 60, render_type_targa, 0, "space.tga");
        rows_from(test_pattern);
        render_run(nullptr, 0);
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(rows.size(), c.rows_written);
        EXPECT_EQ(complete_rows_of(file_name()).size(), c.rows_written);
    }
    // The hook is a global, so the real query is put back for the tests that follow.
    render_free_space = file_free_space;
}
