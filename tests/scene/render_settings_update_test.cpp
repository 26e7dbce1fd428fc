// The current render settings written back into a render-options file: the lines of the nine render
// keywords dropped, by the reader's own keyword rule, every other line kept as it stands.
#include <cstring>
#include <filesystem>
#include <string>

#include "render/render_settings.h"
#include "save_fixture.h"
#include "scene/command_file.h"
#include "scene/db_writer.h"

namespace {

// Checks how opt_update_render_settings rewrites an option file from the global
// cur_render_settings. The fixture fills that record and enters the "own" folder, where the bare
// file names are then found. One test compares the rewritten file with the kept lines plus a fixed
// ending and reads it back; the other makes single file operations fail and expects the old file
// untouched.
class render_settings_update_test : public save_fixture {
protected:
    void SetUp() override {
        save_fixture::SetUp();
        // The flags not set below keep their initial values, so the appended text has lines for
        // shadows and alpha but none for ray tracing or transparency.
        render_settings_init(&cur_render_settings);
        std::strcpy(cur_render_settings.name.data(), "final.tga");
        cur_render_settings.width = 640;
        cur_render_settings.height = 480;
        cur_render_settings.antialias = 2;
        cur_render_settings.reflection_depth = 3;
        cur_render_settings.refraction_depth = 4;
        cur_render_settings.shadows = 1;
        cur_render_settings.alpha = 1;
        folder_enter(0, path("own").c_str());
    }
};

// What is appended after the kept lines.
const std::string appended = "-output \"final.tga\"\n-resolution 640 480\n-antialias 2\n-reflex 3\n-refrac 4\n"
                             "-render_shadows\n-render_alpha\n-reflex 3\n-refrac 4\n";

} // namespace

TEST_F(render_settings_update_test, render_lines_are_dropped_by_the_readers_rule_and_others_kept_as_written) {
    const std::string mpov = "-mpov \"" + std::string(280, 'v') + "\" 1 2 3 4 5 6 7 8 9 0 0 0 3 0 0 0 45 0";
    // Guards the premise of the long-line case: 280 letters plus the rest make 325 characters.
    ASSERT_GT(mpov.size(), 300u);
    // kept is what should remain before the appended lines; on_disk differs from the requested
    // name in the last case alone.
    struct file_case {
        const char* what;
        std::string text, kept;
        const char* on_disk = "render.opt";
    };
    // A dropped line goes as a whole, even the file name before -refrac in "my-scene.db -refrac
    // 2", whose own hyphen starts no keyword.
    const file_case cases[] = {
        {"an output line", "-output \"old.tga\"\n-bgtop 0 0 0\n", "-bgtop 0 0 0\n"},
        {"a keyword in capitals", "#Settings\n-Resolution 320 200\n", "#Settings\n"},
        {"an abbreviation of a render keyword", "-res 320 200\n-bgtop 0 0 0\n-anti 3\n", "-bgtop 0 0 0\n"},
        {"other lines exactly as read", "  -BgTop 0 0 0   \n# -output in a comment\nplan.db\n",
         "  -BgTop 0 0 0   \n# -output in a comment\nplan.db\n"},
        {"a line of 300 characters whole", mpov + "\n-render_Shadows\n", mpov + "\n"},
        {"short lines dropped, line ends of any kind", "x\n\n-bgtop 1 1 1\r\n-bgbot 2 2 2\r", "-bgtop 1 1 1\n-bgbot 2 2 2\n"},
        {"a keyword after a file name", "my-scene.db -refrac 2\n-ambiant 1 2 3\n", "-ambiant 1 2 3\n"},
        {"a file named in another case", "-bgtop 0 0 0\n-output x\n", "-bgtop 0 0 0\n", "Render.OPT"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, or an earlier render.opt would be there beside Render.OPT and
        // spoil the last check.
        for (const auto& e : std::filesystem::directory_iterator(path("own"))) std::filesystem::remove(e.path());
        write_file(path("own/") + c.on_disk, c.text);
        opt_update_render_settings("render.opt");
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(read_file(path("own/") + c.on_disk), c.kept + appended);
        EXPECT_EQ(temporaries(path("own")), std::vector<std::string>{});
        // Read back, the appended settings are those in force (each keyword counts once per read).
        render_settings read{};
        ASSERT_EQ(opt_read_render_settings("render.opt", &read), 1);
        EXPECT_EQ(read.width, 640);
        EXPECT_EQ(read.height, 480);
        // -reflex and -refrac are appended twice with equal values, so the repeats change nothing
        // on reading.
        EXPECT_EQ(read.refraction_depth, 4);
        EXPECT_STREQ(read.name.data(), "final.tga");
    }
    EXPECT_FALSE(exists(path("own/render.opt"))) << "the file of another case is replaced, not a second made";
}

TEST_F(render_settings_update_test, a_file_that_cannot_be_rewritten_stays_whole) {
    const std::string text = "-bgtop 0 0 0\n-output \"old.tga\"\n";
    write_file(path("own/render.opt"), text);
    // skip is the number of calls that succeed before the fault: 1 for open lets the reader in and
    // stops the temporary file.
    struct failure {
        const char* what;
        fio_op op;
        int skip;
        std::vector<int> alerts;
    };
    // The first open is the reader's.
    const failure failures[] = {
        {"a short write", fio_op::write, 0, {20}},
        {"a failed sync", fio_op::sync, 0, {20}},
        {"a failed rename", fio_op::rename, 0, {20}},
        {"no temporary file", fio_op::open, 1, {21}},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.what);
        // Alerts pile up over the cases, so each starts from an empty list.
        alerts().clear();
        fio_fail(f.op, f.skip);
        opt_update_render_settings("render.opt");
        fio_clear_faults();
        EXPECT_EQ(alerts(), f.alerts);
        // The same file serves every case, because a failed update must leave its bytes as they
        // were.
        EXPECT_EQ(read_file(path("own/render.opt")), text);
        EXPECT_EQ(temporaries(path("own")), std::vector<std::string>{});
    }
    // A file that is not there is not made.
    opt_update_render_settings("missing.opt");
    EXPECT_FALSE(exists(path("own/missing.opt")));
}
