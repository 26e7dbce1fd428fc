// The run sequence's pieces on their own: the start-up command file and the command line, the paged
// memory's handler, and the early end that must not stop a layer that never started.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/run.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "render/main_loop.h"
#include "render/render_display.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "shading/graph.h"
#include "tests/ui/platform/platform_fixture.h"
#include "ui/interface_glue.h"
#include "ui/status_line.h"

namespace {

// Calls the start-up and ending code directly and checks the global state it leaves. One fixture
// lays out option files, passes a command line to app_take_command_line and reads back the queue
// that app_queue_start_file fills. The other gives the two pixel buffers real blocks and records
// alert numbers, so that what app_vm_error frees and reports can be seen after the program's end
// is caught. Queue, buffers and indicator outlive a case, so each case sets them again before its
// call.
class start_file_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        make_folder("sample");
        write_file("sample/room.opt", "-ambiant 1 2 3\n");
        write_file("other.opt", "-ambiant 4 5 6\n");
        commands_pending = 0;
    }
    void TearDown() override {
        forget_queue();
        quilvar_test::TearDown();
    }
    // The queued names are heap blocks owned by the stack. Zeroing the count afterwards lets
    // TearDown call this again after the last case without freeing a name twice.
    static void forget_queue() {
        for (int i = 0; i < option_file_stack.count; ++i) mem_free(option_file_stack.names[size_t(i)]);
        option_file_stack.count = 0;
    }
    // Copies the names, so the result stays valid after forget_queue.
    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (int i = 0; i < option_file_stack.count; ++i) out.emplace_back(option_file_stack.names[size_t(i)]);
        return out;
    }
};

// An argument replaces quilvars.cmd even when the file it names does not exist: "a missing file"
// has both, yet nothing is queued. Of two arguments only the first is taken.
TEST_F(start_file_test, the_command_line_names_the_start_file_in_place_of_quilvars_cmd) {
    struct start_case {
        const char* name;
        std::vector<const char*> args;
        bool with_cmd;
        std::vector<std::string> queued;
        std::string document; // below the start-up folder, "" for the start-up folder itself
        bool complains;
    };
    const std::vector<start_case> cases = {
        {"nothing", {}, false, {}, "", false},
        {"quilvars.cmd", {}, true, {"quilvars.cmd"}, "", false},
        {"an argument", {"sample/room.opt"}, true, {"room.opt"}, "/sample", false},
        {"an absolute path", {"@/sample/room.opt"}, false, {"room.opt"}, "/sample", false},
        {"a missing file", {"sample/none.opt"}, true, {}, "", true},
        {"two arguments", {"other.opt", "sample/room.opt"}, false, {"other.opt"}, "", false},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.with_cmd)
            write_file("quilvars.cmd", "# start\n");
        else
            std::remove("quilvars.cmd");
        folder_init();
        commands_pending = 0;
        std::vector<std::string> args{"quilvar"};
        // '@' stands for the test folder, known only at run time: "@/sample/room.opt" becomes
        // folder() followed by "/sample/room.opt".
        for (const char* a : c.args) args.emplace_back(a[0] == '@' ? folder() + (a + 1) : a);
        // These pointers reach into the strings of args, so args must be complete first; adding to
        // it later could move them.
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        app_take_command_line(int(argv.size()), argv.data());
        // The capture starts after the command line is taken, so the complaint has to come from
        // the queueing step.
        testing::internal::CaptureStderr();
        app_queue_start_file();
        const std::string complaint = testing::internal::GetCapturedStderr();
        EXPECT_EQ(queued(), c.queued);
        EXPECT_EQ(commands_pending, c.queued.empty() ? 0 : 1);
        EXPECT_EQ(folder_document.path, folder() + c.document);
        EXPECT_TRUE(folder_document.flag);
        EXPECT_EQ(complaint.find("none.opt") != std::string::npos, c.complains) << complaint;
        forget_queue();
    }
}

class vm_error_test : public platform_test {
protected:
    void SetUp() override {
        platform_test::SetUp();
        // The blocks come from mem_alloc because the handler under test may free them itself. Each
        // holds 16 four-byte entries.
        render_row = static_cast<uint32_t*>(mem_alloc(64));
        pixel_first_hit = static_cast<int32_t*>(mem_alloc(64));
        alerts().clear();
        // The lambda captures nothing, so it reaches the list through the static alerts(). That
        // list is shared by all tests of the fixture and is cleared in SetUp.
        err_observe_format([](int n, std::span<const msg_arg>) { alerts().push_back(n); });
    }
    void TearDown() override {
        err_observe_format(nullptr);
        mem_free(render_row);
        mem_free(pixel_first_hit);
        render_row = nullptr;
        pixel_first_hit = nullptr;
        platform_test::TearDown();
    }
    static std::vector<int>& alerts() {
        static std::vector<int> seen;
        return seen;
    }
};

TEST_F(vm_error_test, failures_free_the_buffers_and_end_after_their_alert_and_notices_only_set_the_indicator) {
    struct code_case {
        int code;
        int alert;        // 0: no alert, the program goes on
        int memory_state; // the indicator after the call
    };
    // Code 3, for example, must raise alert 30, end the program and leave the indicator at 0,
    // while code 5 returns and sets it to 1. Codes 0, 8 and -1 change nothing.
    const std::vector<code_case> cases = {{1, 32, 0}, {2, 31, 0}, {3, 30, 0}, {4, 32, 0}, {6, 30, 0},
                                          {5, 0, 1},  {7, 0, 2},  {0, 0, 0},  {8, 0, 0},  {-1, 0, 0}};
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.code);
        status_line.memory_state = 0;
        alerts().clear();
        // A fatal case leaves both pointers null, so the next one needs new blocks; after a notice
        // the old ones are still there and are used again.
        if (!render_row) render_row = static_cast<uint32_t*>(mem_alloc(64));
        if (!pixel_first_hit) pixel_first_hit = static_cast<int32_t*>(mem_alloc(64));
        fatal_pending = 1;
        if (c.alert) {
            // Before the interface is up a fatal alert goes to the error file and ends with -1.
            EXPECT_PROGRAM_END(-1, app_vm_error(c.code));
            EXPECT_EQ(alerts(), std::vector<int>{c.alert});
            EXPECT_EQ(render_row, nullptr);
            EXPECT_EQ(pixel_first_hit, nullptr);
        } else {
            // An empty result means that the call returned instead of ending the program.
            EXPECT_EQ(run_to_end([&] { app_vm_error(c.code); }), std::nullopt);
            EXPECT_TRUE(alerts().empty());
            EXPECT_NE(render_row, nullptr);
            EXPECT_NE(pixel_first_hit, nullptr);
        }
        EXPECT_EQ(status_line.memory_state, c.memory_state);
    }
}

TEST_F(vm_error_test, once_the_hit_table_is_freed_a_pick_finds_no_hit) {
    // The last column and row are inclusive: 8 columns by 2 rows make 16 entries, exactly what the
    // 64-byte hit table holds.
    view_last_col = 7;
    view_last_row = 1;
    for (int i = 0; i < 16; ++i) pixel_first_hit[i] = 0;
    fatal_pending = 1;
    EXPECT_PROGRAM_END(-1, app_vm_error(2));
    // Starts at 0 so that the -1 below can only have been written by the pick.
    int index = 0;
    EXPECT_EQ(ui_pick_pixel(3, 1, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(vm_error_test, an_end_before_the_drawing_layer_is_up_leaves_the_layer_alone) {
    // Switched off first, so that an end which wrongly stopped the layer would show by switching
    // it on.
    plat_set_screensaver(false);
    gui_ready = 0;
    EXPECT_PROGRAM_END(-1, app_quit(-1));
    ASSERT_NE(plat_headless(), nullptr);
    EXPECT_FALSE(plat_headless()->screensaver);

    // Once it is up, the end switches the screen saver on again and stops the layer.
    gui_ready = 1;
    EXPECT_PROGRAM_END(0, app_quit(0));
    EXPECT_EQ(gui_ready, 0);
    EXPECT_EQ(plat_current(), nullptr);
}

} // namespace
