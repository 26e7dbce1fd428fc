// The installer's own resources: its message files hold every entry of the renderer's of the same
// language with the same conversions (the shared code cites them by number), and both interface layouts
// open window 20 with its four items, the preview area 80 pixels square.
#include <cstring>
#include <string>
#include <vector>

#include "install_fixture.h"
#include "ui/itf_windows.h"

namespace {

// Compares two sets of message files by the arguments their texts take, and opens the progress
// window in both layouts. A text is reduced to one letter for each conversion, in order: "%5.2f of
// %ld%%" becomes "fd". `load` reads one program's messages into copies, so the renderer's and the
// installer's can be held side by side although both pass through the one global table.
std::string conversions(const char* text) {
    std::string kinds;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        while (*p && std::strchr("-+ #0123456789.hlLqjzt", *p)) ++p;
        if (!*p) break;
        // Letters that take the same kind of argument count as one, so %x matches %d, and a
        // doubled percent sign takes none. Length marks were skipped above and make no difference.
        if (*p != '%') kinds += std::strchr("diouxX", *p) ? 'd' : std::strchr("fFeEgGaA", *p) ? 'f' : *p;
    }
    return kinds;
}

using texts = std::vector<std::vector<std::string>>;

// The prefix is changed only while the files are read, then put back for the code that runs later.
// The texts are copied because the next load fills the same table.
texts load(const char* prefix, int language) {
    const char* kept = g_profile.resource_prefix;
    g_profile.resource_prefix = prefix;
    folder_enter_resource();
    msg_load(language);
    g_profile.resource_prefix = kept;
    texts t(9);
    for (size_t s = 0; s < 9; ++s)
        for (const char** e = msg_table.section[s]; e && *e; ++e) t[s].emplace_back(*e);
    return t;
}

class install_resources_test : public install_test {};

TEST_F(install_resources_test, each_message_file_holds_the_renderers_entries_with_their_conversions) {
    // SetUp copies only the installer's own files, so the renderer's are added here.
    for (const char* name : {"quilva0.mes", "quilva1.mes"})
        write_file(path(std::string("resource/") + name), read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + name));
    for (int language : {0, 1}) {
        const texts renderer = load("quilva", language);
        // Loaded second, so the table is left with the installer's messages and its name pattern
        // can be checked.
        const texts installer = load("quilvar", language);
        EXPECT_EQ(msg_table.name_pattern, "quilvar%d.mes");
        for (size_t s = 0; s < 9; ++s) {
            // Stops the test on a difference, since the loop below uses one index for both.
            ASSERT_EQ(installer[s].size(), renderer[s].size()) << language << ": section " << s;
            for (size_t i = 0; i < renderer[s].size(); ++i) {
                EXPECT_EQ(conversions(installer[s][i].c_str()), conversions(renderer[s][i].c_str()))
                    << language << ": " << s << "/" << i;
                // An entry blank on one side only would pass the check of conversions, as neither
                // has any.
                EXPECT_EQ(installer[s][i].empty(), renderer[s][i].empty()) << language << ": " << s << "/" << i;
            }
        }
        EXPECT_EQ(conversions(installer[3][85].c_str()), "s");
    }
}

TEST_F(install_resources_test, both_interface_layouts_open_window_20_with_its_items) {
    for (int layout : {0, 1}) {
        // Replaces the layout that SetUp loaded.
        itf_load(layout);
        ASSERT_EQ(inst_progress_open(), 1) << "layout " << layout;
        window_rec* w = itf_window_of(inst_progress_window);
        ASSERT_NE(w, nullptr);
        for (const widget_slot& s : inst_state.items) EXPECT_NE(s.live(), nullptr) << "layout " << layout;
        int width = 0, height = 0, ww = 0, wh = 0;
        itf_item_size(inst_progress_window, inst_preview_item, &width, &height);
        itf_window_size(inst_progress_window, &ww, &wh);
        EXPECT_EQ(width, inst_preview_side);
        EXPECT_EQ(height, inst_preview_side);
        EXPECT_GE(inst_state.preview_x, 0);
        // With its 80 pixels added, the area must still end inside the window.
        EXPECT_LE(inst_state.preview_x + inst_preview_side, ww);
        EXPECT_LE(inst_state.preview_y + inst_preview_side, wh);
        EXPECT_FALSE(wid_is_enabled(inst_state.items[0].live())) << "the preview area takes no clicks";
        // Closed before the next layout is loaded, so each round opens a window of its own.
        inst_progress_close();
        EXPECT_EQ(itf_window_of(inst_progress_window), nullptr);
    }
}

} // namespace
