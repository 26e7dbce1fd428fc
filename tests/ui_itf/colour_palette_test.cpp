// The user palette's file: what a missing, short or damaged file loads, a Ctrl-clicked cell written and
// read back, failed saves that keep the old file, the end of the program saving a changed palette, the
// installer's name, and a larger palette picture after an interface re-read.
#include <filesystem>
#include <string>

#include "app/run.h"
#include "picker_fixture.h"

namespace {

// Drives the palette through loading, editing and saving, and compares the cell vector, the
// modified flag and the exact text on disk. Where a load matters the palette file is written
// before the picker opens; cells then change by Ctrl-click or through palette_cell, and a save
// comes from picker_save_palette or app_quit. The global palette carries the state between those
// steps, and its modified flag decides whether a save writes.
constexpr int cells = 12 * 8;  // the palette picture of layout 0: 119 x 79 inside its margins

std::string grey_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "127 127 127\n";
    return s;
}

// Matching at position 0 only makes this a prefix test.
bool temporary_files_left(const std::string& folder) {
    for (const auto& f : std::filesystem::directory_iterator(folder))
        if (f.path().filename().string().rfind("qvpal", 0) == 0) return true;
    return false;
}

struct file_case {
    const char* name;
    bool present;
    const char* text;
    std::vector<int32_t> first;  // the first cells; the rest are grey
};

class palette_file : public picker_test, public testing::WithParamInterface<file_case> {};

TEST_P(palette_file, loads_what_it_holds_and_greys_the_rest_without_ending_the_program) {
    const file_case& c = GetParam();
    if (c.present) write_file(path("quilvars.pal"), c.text);
    EXPECT_EQ(run_to_end([] { open_in(4); }), std::nullopt);
    // Fatal, because the loop below would check nothing on an empty vector.
    ASSERT_EQ(palette.cells.size(), size_t(cells));
    for (size_t i = 0; i < palette.cells.size(); ++i) {
        const int32_t want = i < c.first.size() ? c.first[i] : palette_grey;
        EXPECT_EQ(palette.cells[i], want) << "cell " << i;
    }
    EXPECT_EQ(palette.modified, 0);
    EXPECT_TRUE(alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    files, palette_file,
    testing::Values(file_case{"missing", false, "", {}}, file_case{"empty", true, "", {}},
                    file_case{"short", true, "10 20 30\n40 50\n", {0x0A141E}},
                    file_case{"out_of_range", true, "300 -5 7\n", {0xFF0007}},
                    file_case{"no_line_end", true, "1 2 3\n4 5 6", {0x010203, 0x040506}},
                    file_case{"cr_lf", true, "1 2 3\r\n4 5 6\r\n", {0x010203, 0x040506}},
                    file_case{"a_word", true, "1 2 3\nred 4 5\n6 7 8\n", {0x010203}},
                    file_case{"huge_number", true, "99999999999 0 0\n", {0xFF0000}}),
    [](const testing::TestParamInfo<file_case>& i) { return std::string(i.param.name); });

TEST_F(picker_test, a_palette_file_longer_than_the_grid_fills_the_grid) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::to_string(i % 256) + " 0 0\n";
    write_file(path("quilvars.pal"), text);
    open_in(4);
    EXPECT_EQ(palette.cells[95], 95 << 16);
}

TEST_F(picker_test, a_ctrl_clicked_cell_is_written_one_line_per_cell_in_row_order_and_reads_back) {
    open_in(4);
    const rgb_triple c{1, 2, 3};
    picker_set_colour(&c, 3);
    ctrl_click_cell(2, 1);
    ASSERT_EQ(palette.modified, 1);
    ASSERT_TRUE(picker_save_palette());
    EXPECT_EQ(palette.modified, 0);
    // Cell (2, 1) is entry 1 x 12 + 2 = 14, so 14 grey lines precede it and 96 - 15 = 81 follow.
    EXPECT_EQ(read_file(path("quilvars.pal")), grey_lines(12 + 2) + "1 2 3\n" + grey_lines(cells - 15));
    const std::vector<int32_t> saved = palette.cells;
    picker_close();
    // Empties the palette in memory, so the equality below can only come from the file.
    palette = picker_palette{};
    open_in(4);
    EXPECT_EQ(palette.cells, saved);
    // An unchanged palette is not written again.
    std::filesystem::remove(path("quilvars.pal"));
    EXPECT_TRUE(picker_save_palette());
    EXPECT_FALSE(exists(path("quilvars.pal")));
}

class palette_save_fault : public picker_test, public testing::WithParamInterface<fio_op> {};

TEST_P(palette_save_fault, keeps_the_old_file_whole_and_the_palette_modified_until_a_save_succeeds) {
    write_file(path("quilvars.pal"), "9 9 9\n");
    open_in(4);
    *palette_cell(0, 0) = 0x102030;
    // Set by hand, since a write through the pointer leaves the flag alone and the save would then
    // skip the file.
    palette.modified = 1;
    fio_fail(GetParam());
    EXPECT_FALSE(picker_save_palette());
    // Lifted so that the second save below can succeed with the same palette still in memory.
    fio_clear_faults();
    EXPECT_EQ(read_file(path("quilvars.pal")), "9 9 9\n");
    EXPECT_EQ(palette.modified, 1);
    EXPECT_FALSE(temporary_files_left(folder()));
    EXPECT_TRUE(picker_save_palette());
    EXPECT_EQ(palette.modified, 0);
    EXPECT_EQ(read_file(path("quilvars.pal")), "16 32 48\n" + grey_lines(cells - 1));
}

INSTANTIATE_TEST_SUITE_P(faults, palette_save_fault,
                         testing::Values(fio_op::open, fio_op::write, fio_op::flush, fio_op::sync, fio_op::close,
                                         fio_op::rename));

TEST_F(picker_test, the_end_of_the_program_saves_a_changed_palette_and_only_then) {
    open_in(4);
    // An unchanged palette must leave no file; the test then carries on in the same process and
    // quits again.
    EXPECT_PROGRAM_END(0, app_quit(0));
    EXPECT_FALSE(exists(path("quilvars.pal")));
    *palette_cell(11, 7) = 0x0000FF;
    palette.modified = 1;
    EXPECT_PROGRAM_END(3, app_quit(3));
    // Cell (11, 7) is entry 7 x 12 + 11 = 95, the last line.
    EXPECT_EQ(read_file(path("quilvars.pal")), grey_lines(cells - 1) + "0 0 255\n");
}

// With 12 columns cell (2, 1) is entry 14, with 16 it is entry 18 in row order, so kept cells must
// move by column and row rather than by index.
TEST_F(picker_test, a_larger_palette_picture_after_a_re_read_keeps_the_cells_and_takes_clicks_on_the_new_ones) {
    open_in(4);
    const rgb_triple c{200, 100, 50};
    picker_set_colour(&c, 3);
    ctrl_click_cell(2, 1);
    ASSERT_EQ(*palette_cell(2, 1), 0xC86432);
    // The owning panel closes the picker and its window before the interface is read again.
    picker_close();
    itf_close_window(host_number);
    solid_picture("palette.tga", 166, 106, 0x404040);  // 16 x 10 cells inside margins of 3
    itf_reload();
    ASSERT_TRUE(alerts().empty());
    // The host window was closed before the reload, so it has to stand again before the picker
    // opens in it.
    open_host();
    open_in(4);
    ASSERT_EQ(palette.columns, 16);
    ASSERT_EQ(palette.rows, 10);
    EXPECT_EQ(*palette_cell(2, 1), 0xC86432);
    EXPECT_EQ(*palette_cell(15, 9), palette_grey);
    const widget* pad = picker.main_control.get();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->w, 166);
    // The far corner is the new last cell; every corner of the new grid takes a colour.
    ctrl_click_at(pad->x + pad->w - 1, pad->y + pad->h - 1);
    // No colour is set after the reopening: the fill uses the one chosen before the picker closed.
    EXPECT_EQ(*palette_cell(15, 9), 0xC86432);
    ctrl_click_at(pad->x + pad->w - 1, pad->y);
    EXPECT_EQ(*palette_cell(15, 0), 0xC86432);
    seen.clear();
    // Offset (130, 90) at a pitch of 10 is cell (13, 9), outside the old 12 x 8 grid and not yet
    // filled, so the click reports grey.
    click_at(pad->x + 3 + 130, pad->y + 3 + 90);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(same(seen[0], rgb_triple{127, 127, 127})) << seen[0];
    // The picture shows the kept cell where it was.
    EXPECT_EQ(pixel(host, pad->x + 3 + 20 + 1, pad->y + 3 + 10 + 7), 0xC86432u);
}

TEST_F(picker_test, the_installers_palette_is_its_resource_name_in_its_resource_folder) {
    use_installer();
    EXPECT_STREQ(palette_file_name(), "quilvar.pal");
    make_folder(path("resource"));
    write_file(path("resource/quilvar.pal"), "5 6 7\n");
    // Loads a 2 x 1 grid directly, without a picker window; the file's single line fills the first
    // cell and the second is grey.
    picker_load_palette(2, 1);
    EXPECT_EQ(palette.cells, (std::vector<int32_t>{0x050607, palette_grey}));
    palette.modified = 1;
    EXPECT_TRUE(picker_save_palette());
    EXPECT_EQ(read_file(path("resource/quilvar.pal")), "5 6 7\n127 127 127\n");
    EXPECT_FALSE(exists(path("quilvars.pal")));
}

} // namespace
