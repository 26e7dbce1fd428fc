// The line-end converter on a folder of every kind of file, through the folder dialog and the message box
// of the headless layer, against dos2unix's mac2unix and file(1).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <set>

#include "installer/line_ends.h"
#include "installer_fixture.h"
#include "ui/platform/message_box.h"
#include "ui/platform/platform.h"
#include "ui/platform/test_input.h"
#include "ui/platform/text.h"

namespace {

// The doubled carriage return must become two line feeds, so that the empty line between "two" and
// "three" is kept.
const char* const cr_only = "one\rtwo\r\rthree\r";
const char* const cr_lf = "one\r\ntwo\r\n";
const char* const lf_only = "one\ntwo\n";
// All three line ends in one file. Only the lone carriage returns after "a" and "d" may change;
// the pair after "b" has to stay a pair.
const char* const mixed = "a\rb\r\nc\nd\r";
// Stands beside the folder and is reached only through a link in it, so a change here means the
// link was followed.
const char* const outside = "kept\rwhole\r";

// Gives an empty string when the folder cannot be told. The tests compare it before and after a
// run, as the converter has to leave the current folder where it was.
std::string current_folder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

// Looks at one level only and takes links and sub-folders too. Comparing the whole set of names
// also catches a temporary file left behind.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

} // namespace

class line_ends_test : public installer_test {
protected:
    void SetUp() override {
        installer_test::SetUp();
        // The headless layer lets the test answer the folder dialog and record the message boxes
        // without a screen.
        ASSERT_TRUE(plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 640, 480}));
        win_init();
        make_folder("work/sub");
        write_file("work/cr.txt", cr_only);
        write_file("work/crlf.txt", cr_lf);
        write_file("work/lf.txt", lf_only);
        write_file("work/mixed.txt", mixed);
        write_file("work/empty.txt", "");
        write_file("work/sub/inner.txt", cr_only);
        write_file("outside.txt", outside);
        // A link's target is read from the folder the link is in, hence the "../" although the
        // test itself stands one level higher.
        ASSERT_EQ(::symlink("../outside.txt", "work/link.txt"), 0);
        // An unusual mode, so that a save through a new file that does not carry the old mode over
        // is noticed.
        ASSERT_EQ(::chmod("work/cr.txt", 0750), 0);
        // The request is recorded before the answer, so a cancelled dialog is counted as well. The
        // folder is given as a full path.
        test_answer_file_dialogs([this](const file_dialog_request& r, std::string& file, std::string& folder) {
            requests.push_back(r);
            if (cancel) return false;
            file = "cr.txt";
            folder = path("work");
            return true;
        });
    }
    void TearDown() override {
        // The answer refers to this object, so it is taken away before the platform and the
        // fixture go down.
        test_answer_file_dialogs(nullptr);
        plat_stop();
        installer_test::TearDown();
    }

    // What every converted file ends with: the date is the day of the calendar clock.
    static std::string comment() {
        // Takes the time from the platform's clock instead of the system's, so the expected date
        // follows the same clock as the one in the files.
        const std::time_t now = std::time_t(plat_current()->calendar_seconds());
        std::tm day{};
        char date[32];
        localtime_r(&now, &day);
        std::strftime(date, sizeof date, "%Y-%m-%d", &day);
        return std::string("\n\n\n\t /* Line ends converted by the line-end converter of the Tessor Shaders "
                           "Installer, ") + date + " */";
    }

    std::vector<file_dialog_request> requests;
    bool cancel = false;
};

TEST_F(line_ends_test, lone_carriage_returns_become_line_feeds_and_each_file_gains_the_comment) {
    // The converter works on a folder chosen in the dialog, and this shows that it does not stay
    // in it.
    const std::string start = current_folder();
    conv_run();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, file_dialog_kind::choose_folder);
    EXPECT_EQ(requests[0].title, "Please select directory to convert");
    EXPECT_EQ(current_folder(), start);

    EXPECT_EQ(read_file("work/cr.txt"), std::string("one\ntwo\n\nthree\n") + comment());
    EXPECT_EQ(read_file("work/crlf.txt"), cr_lf + comment());
    EXPECT_EQ(read_file("work/lf.txt"), lf_only + comment());
    // "a\rb\r\nc\nd\r" becomes "a\nb\r\nc\nd\n": a carriage return is replaced only where no line
    // feed follows it.
    EXPECT_EQ(read_file("work/mixed.txt"), std::string("a\nb\r\nc\nd\n") + comment());
    // An empty file is not skipped but ends up holding the comment alone.
    EXPECT_EQ(read_file("work/empty.txt"), comment());
    // Nothing outside the folder's own files: not the sub-folder, not what a link names.
    EXPECT_EQ(read_file("work/sub/inner.txt"), cr_only);
    EXPECT_EQ(read_file("outside.txt"), outside);
    struct stat st;
    // lstat looks at the link itself. Had the save replaced the link by a plain file, stat would
    // not show it.
    ASSERT_EQ(::lstat("work/link.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat("work/cr.txt", &st), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(names_in(path("work")),
              (std::set<std::string>{"cr.txt", "crlf.txt", "lf.txt", "mixed.txt", "empty.txt", "link.txt", "sub"}));

    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_EQ(message_boxes.shown[0].title, "ZK's Dezuv Ivadu'zez");
    // The literal is split after \xE9 because a hexadecimal escape takes every hex digit that
    // follows, and the "e" would become part of it.
    EXPECT_EQ(message_boxes.shown[0].text, "La moulinette kicevoie est termin\xE9" "e!");

    conv_run();
    // A second run finds no lone carriage return but still appends the comment again, so the files
    // grow with each run.
    EXPECT_EQ(read_file("work/crlf.txt"), cr_lf + comment() + comment());
    EXPECT_EQ(message_boxes.shown.size(), 2u);
}

TEST_F(line_ends_test, a_mac_file_comes_out_as_mac2unix_makes_it) {
    REQUIRE_TOOL(mac2unix, "mac2unix");
    REQUIRE_TOOL(file, "file");
    write_file("mac.txt", cr_only);
    // With -n mac2unix writes its result to a second file and leaves the first alone, which gives
    // the expected text without the comment.
    ASSERT_EQ(run_tool({mac2unix, "-q", "-n", "mac.txt", "unix.txt"}, ""), 0);
    ASSERT_EQ(run_tool({file, "-b", "work/cr.txt"}, "before.out"), 0);
    // Shows that file recognises the line ends before the run. Without this, not finding the words
    // afterwards would prove nothing.
    EXPECT_NE(read_file("before.out").find("CR line terminators"), std::string::npos) << read_file("before.out");
    conv_run();
    EXPECT_EQ(read_file("work/cr.txt"), read_file("unix.txt") + comment());
    ASSERT_EQ(run_tool({file, "-b", "work/cr.txt"}, "after.out"), 0);
    EXPECT_EQ(read_file("after.out").find("CR line terminators"), std::string::npos) << read_file("after.out");
}

TEST_F(line_ends_test, pictures_and_other_files_holding_a_nul_byte_are_left_as_they_are) {
    REQUIRE_TOOL(pamtotga, "pamtotga");
    // Colours whose bytes include carriage returns and line feeds.
    picture p{3, 2, {{13, 10, 13, 0}, {0, 13, 0, 0}, {10, 13, 10, 0}, {13, 13, 13, 0}, {1, 2, 13, 0}, {13, 0, 0, 0}}};
    ppm_write("p.ppm", p);
    // With -rgb the colours are stored as such and not through a colour map, so the 13 and 10 of
    // the picture are bytes that a conversion would damage.
    ASSERT_EQ(run_tool({pamtotga, "-rgb", "p.ppm"}, "work/pic.tga"), 0);
    // The length has to be given, as the text would otherwise end at the NUL: a, carriage return,
    // b, NUL, c, carriage return make 6.
    write_file("work/data.bin", std::string("a\rb\0c\r", 6));
    const std::string tga = read_file("work/pic.tga");
    conv_run();
    EXPECT_EQ(read_file("work/pic.tga"), tga);
    EXPECT_EQ(read_file("work/data.bin"), std::string("a\rb\0c\r", 6));
    // The text file in the same folder is converted all the same, so a skipped file does not end
    // the run.
    EXPECT_EQ(read_file("work/cr.txt"), std::string("one\ntwo\n\nthree\n") + comment());
}

TEST_F(line_ends_test, a_failing_save_leaves_every_file_whole_and_no_temporary) {
    for (fio_op op : {fio_op::write, fio_op::sync, fio_op::rename}) {
        SCOPED_TRACE(int(op));
        // Every call of this kind fails during the run, so no file can be saved. As all files stay
        // whole, the next round starts from the same state.
        fio_fail(op, 0, 1000);
        conv_run();
        fio_clear_faults();
        EXPECT_EQ(read_file("work/cr.txt"), cr_only);
        EXPECT_EQ(read_file("work/mixed.txt"), mixed);
        // The names must be exactly those of the start, so each temporary is removed after a
        // failure at any of the three stages.
        EXPECT_EQ(names_in(path("work")), (std::set<std::string>{"cr.txt", "crlf.txt", "lf.txt", "mixed.txt",
                                                                 "empty.txt", "link.txt", "sub"}));
    }
    // Only the final box says anything.
    EXPECT_EQ(message_boxes.shown.size(), 3u);
}

TEST_F(line_ends_test, a_cancelled_dialog_changes_nothing) {
    // The dialog is still asked once, but without a folder not even the final box appears.
    cancel = true;
    const std::string start = current_folder();
    conv_run();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(read_file("work/cr.txt"), cr_only);
    EXPECT_EQ(read_file("work/empty.txt"), "");
    EXPECT_TRUE(message_boxes.shown.empty());
    EXPECT_EQ(current_folder(), start);
}
