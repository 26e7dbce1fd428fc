// Printing the view: a page through a real print queue (cupsd started here, a PDF queue, the PDF read back
// by Ghostscript at 300 dpi), through stand-ins for lp and lpstat, and with no printer at all.
#include "ui/platform/print.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "message_path_fixture.h"
#include "window_pictures.h"
#include "render/render_run.h"
#include "render/render_window.h"
#include "run_tool.h"
#include "ui/platform/test_input.h"
#include "x_server.h"

// Prints program windows through win_print_view() and checks what reaches the spooler, from the
// command line of lp to the pixels on the finished page. The global `printing` ties it together: a
// test sets its responder to answer in place of the dialog, and afterwards reads the chosen
// printer and the printed pages from it. Which lp and lpstat run is decided by PATH, so a test
// arranges that before it prints. The last test starts a print server of its own and compares the
// page pixel by pixel with the window.
extern char** environ;

namespace {


// Holds what has to be undone after a test, and the requests the responder was given.
class print_test : public message_path_test {
protected:
    // The print state is global, so a responder or pages left by an earlier test would otherwise
    // carry over. An unset PATH is remembered as an empty one.
    void SetUp() override {
        message_path_test::SetUp();
        const char* p = std::getenv("PATH");
        saved_path = p ? p : "";
        printing = print_state{};
    }
    // Runs even when an assertion ended the test early, so globals are put back here. The print
    // state goes first, since its responder holds a pointer to this fixture, and the window
    // pointers are cleared before the base class shuts the platform down.
    void TearDown() override {
        ::setenv("PATH", saved_path.c_str(), 1);
        printing = print_state{};
        render_window = nullptr;
        final_render_window = nullptr;
        final_render_running = 0;
        message_path_test::TearDown();
    }

    // Stand-ins for lp (keeping its arguments and the page it was given) and lpstat (listing one queue),
    // alone on PATH with the shell they run in.
    void stand_ins(bool with_lp) {
        make_folder(path("bin"));
        if (with_lp) {
            // The script writes its arguments one per line. Its loop then leaves the last argument
            // in `last`, which is the page file, and copies it so that the test can read the page
            // whatever becomes of the original.
            write_file(path("bin/lp"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + path("lp.args") +
                                           "\nfor a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" " + path("page.ps") + "\n");
            ::chmod(path("bin/lp").c_str(), 0755);
        }
        // Ignores its arguments and names two queues, whose order the tests rely on.
        write_file(path("bin/lpstat"), "#!/bin/sh\necho stand_in\necho other_queue\n");
        ::chmod(path("bin/lpstat").c_str(), 0755);
        ::setenv("PATH", (path("bin") + ":/bin:/usr/bin").c_str(), 1);
        // The system folders are taken off PATH too, because a real lp might be found there.
        // lpstat still works, as its script needs nothing but the shell's own echo.
        if (!with_lp) ::setenv("PATH", path("bin").c_str(), 1);
    }
    // Answers print requests with the given name and keeps a copy of each request. An empty name
    // makes the responder return false, which is how a test cancels the dialog.
    void choose(const std::string& printer) {
        printing.responder = [this, printer](const print_request& r, std::string& chosen) {
            asked.push_back(r);
            chosen = printer;
            return !printer.empty();
        };
    }

    std::string saved_path;
    // Grows across calls of choose(), so the index is the number of the request within the test.
    std::vector<print_request> asked;
};

TEST_F(print_test, a_stand_in_lp_gets_one_copy_titled_quilvaris_of_the_render_window) {
    stand_ins(true);
    render_window = patterned_window(40, 30, 1);
    ASSERT_NE(render_window, nullptr);
    choose("stand_in");
    EXPECT_EQ(win_print_view(), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].printers, (std::vector<std::string>{"stand_in", "other_queue"}));
    EXPECT_FALSE(asked[0].setup);
    EXPECT_EQ(asked[0].copies, 1);
    const std::string args = read_file(path("lp.args"));
    // The file name after the closing -- varies, so the text is cut just behind that marker. With
    // no marker, rfind gives npos, npos + 3 wraps to 2, and the two characters left fail the
    // comparison.
    EXPECT_EQ(args.substr(0, args.rfind("--\n") + 3), "-d\nstand_in\n-t\nQuilvaris\n-n\n1\n--\n");
    // The page is PostScript whose image has the size of the window's client area.
    EXPECT_NE(read_file(path("page.ps")).find("/Width 40 /Height 30"), std::string::npos);
    ASSERT_EQ(printing.pages.size(), 1u);
    EXPECT_EQ(printing.pages[0].pixels, client(render_window));
    EXPECT_EQ(printing.printer, "stand_in");
    EXPECT_TRUE(backend().beeps.empty());
    EXPECT_EQ(cursor_shown, 0) << "the cursor of the index again";
}

TEST_F(print_test, during_a_final_render_the_final_renders_window_is_printed) {
    stand_ins(true);
    render_window = patterned_window(40, 30, 1);
    // A different size from the render window, so printing the wrong one cannot go unnoticed.
    final_render_window = patterned_window(24, 16, 2);
    choose("stand_in");
    final_render_running = 1;
    EXPECT_EQ(win_print_view(), 1);
    // final_render_window stays set, which shows that the running flag, not the pointer, decides
    // what is printed.
    final_render_running = 0;
    EXPECT_EQ(win_print_view(), 1);
    ASSERT_EQ(printing.pages.size(), 2u);
    EXPECT_EQ(printing.pages[0].width, 24);
    EXPECT_EQ(printing.pages[0].pixels, client(final_render_window));
    EXPECT_EQ(printing.pages[1].pixels, client(render_window));
}

TEST_F(print_test, without_lp_no_printer_is_offered_and_the_cancel_beeps) {
    stand_ins(false);
    // A window to print exists, so the missing lp is the one reason left for the failure.
    render_window = patterned_window(8, 8, 1);
    choose("stand_in");
    EXPECT_EQ(win_print_view(), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(backend().beeps.size(), 1u);
    // lpstat would still name two queues; without lp they are not offered.
    EXPECT_TRUE(print_printers().empty());
}

TEST_F(print_test, a_cancelled_dialog_or_a_missing_view_beeps_and_prints_nothing) {
    stand_ins(true);
    choose("stand_in");
    EXPECT_EQ(win_print_view(), 0) << "no render window";
    render_window = patterned_window(8, 8, 1);
    choose("");
    EXPECT_EQ(win_print_view(), 0);
    // The responder accepts this time, but with a name that is not among the two listed, and that
    // must count as a refusal as well.
    choose("not_listed");
    EXPECT_EQ(win_print_view(), 0);
    // One beep for each of the three refusals above.
    EXPECT_EQ(backend().beeps.size(), 3u);
    EXPECT_TRUE(printing.pages.empty());
    EXPECT_FALSE(exists(path("lp.args")));
}

TEST_F(print_test, the_set_up_chooses_the_printer_and_repaints_every_program_window) {
    stand_ins(true);
    window_rec* w = patterned_window(8, 8, 1);
    // Gets the first paint done. Without it the window would be invalid already, and the check
    // after the set-up would prove nothing.
    settle();
    choose("other_queue");
    win_print_setup();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].setup);
    EXPECT_EQ(printing.printer, "other_queue");
    EXPECT_TRUE(native_find(w->hwnd)->invalid);
    // The print dialog then starts on it.
    render_window = w;
    win_print_view();
    // at() makes a missing second request an exception instead of a read past the end.
    EXPECT_EQ(asked.at(1).printer, "other_queue");
}

TEST_F(print_test, the_drawn_dialog_takes_the_selected_printer_on_return) {
    stand_ins(true);
    render_window = patterned_window(8, 8, 1);
    settle();
    bool shown = false;
    // No responder is set here, so the real dialog opens and win_print_view() does not return
    // until it closes. Input must therefore be queued from this callback, and the look of the
    // dialog is checked here too, while it still exists.
    printing.on_open = [&] {
        const native_window* n = native_find(printing.hwnd);
        shown = n && n->layer == native_layer::dialog && n->title == "Print";
        // One line height below the top of the list is the second entry, other_queue in the order
        // of lpstat. The small offsets put the pointer inside the line rather than on its edge.
        int x = printing.list.x + 5, y = printing.list.y + 1 + dialog_line_height() + 2;  // the second line
        dialog_to_screen(printing.hwnd, x, y);
        test_move(x, y);
        test_press();
        test_release();
        test_type("\r");
    };
    EXPECT_EQ(win_print_view(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(printing.printer, "other_queue");
}

// ---- a real queue

class cups_server {
public:
    // Ends the server when a failed assertion leaves the test early. After an explicit stop() it
    // does nothing.
    ~cups_server() { stop(); }
    // Returns false when the server cannot be started or gives no answer within 20 seconds. In the
    // second case the process is still running and stop() has to end it.
    bool start(const std::string& root) {
        root_ = root;
        make_folder(root);
        for (const char* d : {"spool", "tmp", "cache", "state", "out"}) make_folder(root + "/" + d);
        ::chmod(root.c_str(), 0755);
        // A socket file within the test's folder needs no network port and does not collide with
        // the machine's own print server. Unix limits such a path to about a hundred characters,
        // so the root must not be deep.
        socket_ = root + "/cups.sock";
        write_file(root + "/cupsd.conf", "Listen " + socket_ +
                                             "\nWebInterface No\nBrowsing No\n<Location />\n  Order allow,deny\n  Allow all\n"
                                             "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                             "  </Limit>\n</Policy>\n");
        // Spool, cache, state and logs all lie under the root, apart from the machine's own.
        // Filters and backends come from the installed CUPS, which is where cups-pdf is found.
        std::string files = "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                            "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " + root +
                            "/error_log\nAccessLog " + root + "/access_log\nPageLog " + root +
                            "/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSandboxing Relaxed\n";
        write_file(root + "/cups-files.conf", files);
        const std::string cupsd = find_program("cupsd").empty() ? "/usr/sbin/cupsd" : find_program("cupsd");
        // -f keeps the server in the foreground. Otherwise it would detach, and pid_ would name a
        // process that has already ended.
        std::vector<std::string> argv = {cupsd, "-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"};
        std::vector<char*> args;
        // These pointers lead into the strings of `argv`, which must neither change nor go away
        // before the spawn. The null pointer added next ends the list.
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, cupsd.c_str(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            // After a failed spawn the value of pid_ is unspecified, and stop() must not signal
            // it.
            pid_ = -1;
            return false;
        }
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        const int64_t deadline = monotonic_ms() + 20000;
        while (monotonic_ms() < deadline) {
            // lpstat finds this server through CUPS_SERVER, set just above, so the variable has to
            // come before the wait.
            if (run_tool({find_program("lpstat"), "-r"}).status == 0) return true;
            ::usleep(100000);
        }
        return false;
    }
    void stop() {
        // Also guards the kill below: a pid of 0 or -1 would signal a whole group of processes, or
        // all that may be signalled.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status;
        const int64_t deadline = monotonic_ms() + 10000;
        // waitpid gives 0 as long as the server is still shutting down. After 10 seconds it is
        // killed outright, and the blocking wait then collects it so that no zombie remains.
        while (::waitpid(pid_, &status, WNOHANG) != pid_) {
            if (monotonic_ms() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            ::usleep(20000);
        }
        pid_ = -1;
        ::unsetenv("CUPS_SERVER");
    }

private:
    std::string root_, socket_;
    pid_t pid_ = -1;
};

TEST_F(print_test, a_pdf_queue_prints_the_windows_pixels_at_300_dpi) {
    const std::string lpadmin = find_program("lpadmin").empty() ? "/usr/sbin/lpadmin" : find_program("lpadmin");
    const std::string gs = find_program("gs");
    struct stat st;
    if (gs.empty() || ::stat("/usr/sbin/cupsd", &st) != 0 || ::stat("/usr/lib/cups/backend/cups-pdf", &st) != 0 ||
        find_program("lp").empty() || ::geteuid() != 0 || ::access("/etc/cups", W_OK) != 0)
        GTEST_SKIP() << "needs root, cupsd, lp, the cups-pdf backend and Ghostscript";
    cups_server cups;
    // The queue's filters run as another user: they must reach the spooled files.
    ::chmod(folder().c_str(), 0755);
    const std::string root = path("cups");
    ASSERT_TRUE(cups.start(root)) << "cupsd did not start";
    // The PDF queue's own settings: its files go to this test's folder.
    const std::string queue = "quilvar_test_" + std::to_string(::getpid());
    const std::string conf = "/etc/cups/cups-pdf-" + queue + ".conf";
    write_file(conf, "Out " + root + "/out\nGrp root\nLabel 0\n");
    // Removes the settings file on every way out of the test, failed assertions included. Declared
    // after `cups`, it is destroyed first, so the file goes before the server stops.
    struct remove_conf {
        std::string path;
        ~remove_conf() { ::unlink(path.c_str()); }
    } remover{conf};
    // A server that answers its status may still drop the first administrative connections on a loaded machine.
    tool_result added{};
    for (int attempt = 0; attempt < 50; ++attempt) {
        // The queue name in the cups-pdf address is what leads the backend to the settings file
        // written above, so the two must match. -E after -p enables the queue and lets it accept
        // jobs.
        added = run_tool({lpadmin, "-p", queue, "-E", "-v", "cups-pdf:/" + queue, "-m",
                          "lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd"});
        if (added.status == 0) break;
        ::usleep(200000);
    }
    ASSERT_EQ(added.status, 0) << added.output;
    render_window = patterned_window(64, 48, 7);
    choose(queue);
    ASSERT_EQ(win_print_view(), 1);
    // The queue writes the PDF in its own time; it is whole once it ends with its end-of-file marker.
    std::string pdf;
    const int64_t deadline = monotonic_ms() + 60000;
    auto complete = [](const std::string& file) {
        const std::string bytes = read_file(file);
        // Looks for the marker in the last 8 bytes, which leaves room for line ends after its 5
        // characters. For a file of 7 bytes the start wraps to a huge position, find gives npos,
        // and the file counts as unfinished.
        return bytes.size() > 6 && bytes.find("%%EOF", bytes.size() - 8) != std::string::npos;
    };
    while (monotonic_ms() < deadline) {
        const tool_result ls = run_tool({find_program("ls"), root + "/out"});
        std::istringstream names(ls.output);
        for (std::string name; std::getline(names, name);)
            if (name.size() > 4 && name.substr(name.size() - 4) == ".pdf") pdf = root + "/out/" + name;
        // The name can appear in the folder before the contents are written, so finding the file
        // is not enough.
        if (!pdf.empty() && complete(pdf)) break;
        ::usleep(100000);
    }
    ASSERT_TRUE(!pdf.empty() && complete(pdf)) << read_file(root + "/error_log");
    EXPECT_NE(pdf.find("Quilvaris"), std::string::npos) << pdf;
    // At 300 dpi one window pixel becomes one page pixel, which is what allows an exact
    // comparison. The 64 x 48 picture takes up 15.36 x 11.52 points of the paper.
    ASSERT_EQ(run_tool({gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r300",
                        "-sOutputFile=" + path("page.ppm"), pdf})
                  .status,
              0);
    auto page = read_ppm(path("page.ppm"));
    ASSERT_TRUE(page);
    const std::vector<uint32_t> want = client(render_window);
    ASSERT_GE(page->width, 64);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(page->pixels[size_t(y) * page->width + x], want[size_t(y) * 64 + x]) << x << ", " << y;
    // The picture fills rows 0 to 47, so this is the first pixel of the row right under it.
    EXPECT_EQ(page->pixels[size_t(48) * page->width], 0xFFFFFFu) << "blank paper below the picture";
}

} // namespace
