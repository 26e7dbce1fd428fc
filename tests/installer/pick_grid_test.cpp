// Colour-pick grid files in the installer's profile: reading hand-written files, writing them back in the
// fixed layout byte for byte, pictures shared between grids, the grid a shader brings to its material, and
// files refused with every record back in its pool.
#include "installer/pick_grid.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../scene/load_fixture.h"
#include "core/strings.h"
#include "images/named_images.h"
#include "installer/prw_vxr.h"
#include "ui/colour_picker.h"
#include "ui/itf_file.h"

namespace {

// Sets up the installer's profile with one frame style and one text style, both at index 0 of
// their tables. A test writes a grid file into the shaders folder with read() and checks the
// record it gets back; expect_pools_empty() then shows whether freeing returned everything.
class pick_grid_test : public load_fixture {
protected:
    void SetUp() override {
        load_fixture::SetUp();
        use_installer();
        ASSERT_EQ(inst_add_image_formats(), 1);
        add_style(itf.frame_styles, "Bevel");
        add_style(itf.text_styles, "Label");
    }
    void TearDown() override {
        while (cpk_grid_list) cpk_free_grid(cpk_grid_list);
        // The grids have just been freed, so the pointers of the materials are cleared before the
        // base class takes the scene down.
        for (int32_t i = 0; i < material_count; ++i) material_table[i].pick_grid = nullptr;
        itf.frame_styles.clear();
        itf.text_styles.clear();
        load_fixture::TearDown();
    }

    template <class T>
    static void add_style(std::vector<T>& table, const char* name) {
        // Zeroes the whole record first, so the style has no setting but its name.
        T s{};
        text_copy(s.name, name, itf_name_size);
        table.push_back(s);
    }

    // Writes the grid file into the shaders folder and reads it.
    cpk_grid* read(const std::string& text, const char* name = "g.cpk") {
        // The file goes into the shaders folder, but the reader is given the bare name, since it
        // looks there by itself.
        write_file(path(std::string("shaders/") + name), text);
        return cpk_read(name);
    }

    // A refused or freed grid must leave no trace: nothing in the list, and no grid or cell record
    // still counted as taken.
    static void expect_pools_empty() {
        EXPECT_EQ(cpk_grid_list, nullptr);
        EXPECT_EQ(cpk_pools.grids_taken, 0);
        EXPECT_EQ(cpk_pools.cells_taken, 0);
    }
};

// Collects the cells in the order of the chain, which is the order of the file, so the tests can
// address them by number.
std::vector<const cpk_cell*> cells_of(const cpk_grid& g) {
    std::vector<const cpk_cell*> cells;
    for (const cpk_cell* c = g.first_cell; c; c = c->next) cells.push_back(c);
    return cells;
}

// A header of width, height, columns and lines, then the rest of the head as it stands.
std::string head(int width, int height, int columns, int lines, const std::string& rest) {
    // head(8, 8, 1, 1, rest) gives the line "8 8 1 1" and then the rest. The rest is background,
    // frame style, grid colour, picking and text style, in this order.
    return std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(columns) + " " +
           std::to_string(lines) + "\n" + rest + "\n";
}

// n cells "r g b name picture", the names numbered.
std::string cells(int n) {
    // cells(2) gives the cells 0 1 2 "c0" and 1 1 2 "c1", both without a picture. Red is the
    // cell's number, so n has to stay below 256 for the colours to remain distinct.
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(i) + " 1 2 \"c" + std::to_string(i) + "\" \"\"\n";
    return s;
}

// No background, no frame style, no grid colour, no picking and no text style, for cases where
// only sizes or cells matter.
const std::string plain_head = "\"\" \"\" N N \"\"";

// The file of the fixed layout, hand-written in a free one.
const std::string three_by_three = "# a hand-written grid\n"
                                   "100 100   3 3\n"
                                   "\"\"  Bevel\n"
                                   "Y 10 20 255  y  \"Label\"\n"
                                   "255 0 0 \"Red\" \"red.tga\"\n"
                                   "0 255 0 Green NIL\n"
                                   "0 0 255 \"\" \"\"\n"
                                   "1 2 3 \"a\" \"\"   4 5 6 \"b\" \"\"   7 8 9 \"c\" \"\"\n"
                                   "10 11 12 \"d\" \"\"\r\n13 14 15 \"e\" \"\"\r\n16 17 18 \"f\" last.tga";

// The size written is that of the grid, not the one read: 100 / 3 is 33, and 3 cells of 33 make
// 99. Words given without quotes come out quoted, the lower-case y as Y, and NIL stays as the text
// it was.
const std::string three_by_three_written = "#Width (pixels)\n99\n"
                                           "#Height (pixels)\n99\n"
                                           "#Nb of columns\n3\n"
                                           "#Nb of line\n3\n"
                                           "#Background image\n\"\"\n"
                                           "#Frame name\n\"Bevel\"\n"
                                           "#Grid color\nY  10  20 255\n"
                                           "#Picking\nY\n"
                                           "#Style name\n\"Label\"\n"
                                           "\n"
                                           "255   0   0  \"Red\"                              \"red.tga\"\n"
                                           "  0 255   0  \"Green\"                            \"NIL\"\n"
                                           "  0   0 255  \"\"                                 \"\"\n"
                                           "  1   2   3  \"a\"                                \"\"\n"
                                           "  4   5   6  \"b\"                                \"\"\n"
                                           "  7   8   9  \"c\"                                \"\"\n"
                                           " 10  11  12  \"d\"                                \"\"\n"
                                           " 13  14  15  \"e\"                                \"\"\n"
                                           " 16  17  18  \"f\"                                \"last.tga\"\n";

} // namespace

// ---- Reading

TEST_F(pick_grid_test, grid_files_read_into_these_grids) {
    struct read_case {
        const char* name;
        std::string file;
        std::function<void(const cpk_grid&)> check;
    };
    // Longer than a cell name can be; the reader keeps the first 31 characters and drops the rest
    // without an alert.
    const std::string forty(40, 'n');
    const std::vector<read_case> cases = {
        {"cells_are_the_truncated_share_and_the_grid_their_multiple", three_by_three,
         [](const cpk_grid& g) {
             EXPECT_EQ(g.columns, 3);
             EXPECT_EQ(g.lines, 3);
             // 100 pixels over 3 columns give 33 each, truncated. The grid then takes 3 * 33 = 99,
             // so the cells fill it without a remainder.
             EXPECT_EQ(g.cell_width, 33);
             EXPECT_EQ(g.cell_height, 33);
             EXPECT_EQ(g.grid_width, 99);
             EXPECT_EQ(g.grid_height, 99);
             // Index 0 is the style added by the fixture; a style that is not found would give -1.
             EXPECT_EQ(g.frame_style, 0);
             EXPECT_EQ(g.text_style, 0);
             // The values 10, 20 and 255 packed as red, green and blue: 0x0A, 0x14, 0xFF.
             EXPECT_EQ(g.grid_colour, 0x0A14FF);
             EXPECT_EQ(g.picking, 1);
             EXPECT_EQ(g.background, nullptr);
             // One cell with a name is enough for this mark, though the third cell has none.
             EXPECT_EQ(g.cells_named, 1);
             const auto c = cells_of(g);
             ASSERT_EQ(c.size(), 9u);
             EXPECT_EQ(c[0]->colour, 0xFF0000);
             EXPECT_STREQ(c[0]->name, "Red");
             EXPECT_STREQ(cpk_cell_picture(c[0]), "red.tga");
             EXPECT_STREQ(c[1]->name, "Green");
             // The word NIL stays in the record, as the writer shows, but cpk_cell_picture reports
             // it as no picture.
             EXPECT_EQ(cpk_cell_picture(c[1]), nullptr);
             EXPECT_EQ(cpk_cell_picture(c[2]), nullptr);
             EXPECT_EQ(c[7]->colour, 0x0D0E0F);
             EXPECT_STREQ(cpk_cell_picture(c[8]), "last.tga"); // the file's end closes the last word
         }},
        {"a_cell_name_of_40_characters_keeps_31", head(8, 8, 1, 1, plain_head) + "1 2 3 " + forty + " \"\"\n",
         [&](const cpk_grid& g) {
             ASSERT_NE(g.first_cell, nullptr);
             EXPECT_EQ(std::string(g.first_cell->name), forty.substr(0, 31));
         }},
        {"frame_nil_is_none_and_y_255_0_0_is_red", head(8, 8, 1, 1, "\"\" \"nil\" Y 255 0 0 n NULL") + cells(1),
         [](const cpk_grid& g) {
             EXPECT_EQ(g.frame_style, -1);
             EXPECT_EQ(g.text_style, -1);
             EXPECT_EQ(g.grid_colour, 0xFF0000);
             EXPECT_EQ(g.picking, 0);
         }},
        {"grid_colour_n_is_none_and_a_style_not_there_is_none", head(8, 8, 1, 1, "\"\" Groove n N \"Heading\"") + cells(1),
         [](const cpk_grid& g) {
             // -1 stands for no colour, which keeps it apart from black, 0.
             EXPECT_EQ(g.grid_colour, -1);
             // Groove is not in the table, which holds only Bevel. An unknown style is taken as
             // none, and the file is still accepted.
             EXPECT_EQ(g.frame_style, -1);
             EXPECT_EQ(g.text_style, -1);
         }},
        {"colour_values_beyond_a_byte_are_cut_to_it", head(8, 8, 1, 1, "\"\" \"\" Y 300 -5 7 N \"\"") + "999 -1 128 x y\n",
         [](const cpk_grid& g) {
             // 300 is limited to 255 and -5 to 0, giving 0xFF0007. Keeping only the low byte would
             // have turned 300 into 44.
             EXPECT_EQ(g.grid_colour, 0xFF0007);
             ASSERT_NE(g.first_cell, nullptr);
             EXPECT_EQ(g.first_cell->colour, 0xFF0080);
         }},
        {"unnamed_cells_leave_the_grid_unnamed", head(20, 10, 2, 1, plain_head) + "1 1 1 \"\" \"\" 2 2 2 \"\" \"\"\n",
         [](const cpk_grid& g) {
             EXPECT_EQ(g.cells_named, 0);
             EXPECT_EQ(cells_of(g).size(), 2u);
         }},
        {"more_cells_than_a_pool_block", head(150, 10, 15, 10, plain_head) + cells(150),
         [](const cpk_grid& g) {
             EXPECT_EQ(cells_of(g).size(), 150u);
             // The count shows that all 150 cells came from the pool; after the free below it must
             // be 0 again.
             EXPECT_EQ(cpk_pools.cells_taken, 150);
             EXPECT_STREQ(cells_of(g)[149]->name, "c149");
         }},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts().clear();
        // Every case goes through the same round: read, be the head of the list, give no alert,
        // pass its own check, be freed. The pools must be empty after it, so no case can influence
        // the next.
        cpk_grid* g = read(c.file);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(cpk_grid_list, g);
        EXPECT_TRUE(alerts().empty());
        c.check(*g);
        cpk_free_grid(g);
        expect_pools_empty();
    }
}

TEST_F(pick_grid_test, a_negative_size_takes_the_size_of_the_background) {
    if (!targa(path("shaders/wall.tga"), 64, 48)) GTEST_SKIP() << "netpbm is not installed";
    cpk_grid* g = read(head(-1, -1, 4, 2, "wall.tga \"\" N N \"\"") + cells(8));
    ASSERT_NE(g, nullptr);
    // Both sizes come from the picture: 64 / 4 columns is 16 and 48 / 2 lines is 24.
    EXPECT_EQ(g->cell_width, 16);
    EXPECT_EQ(g->cell_height, 24);
    EXPECT_EQ(g->grid_width, 64);
    EXPECT_EQ(g->grid_height, 48);
    EXPECT_STREQ(g->background_name, "wall.tga");
    ASSERT_NE(g->background, nullptr);
    // The background is registered under its file name with "cpk_" before it, and the grid holds
    // that very record.
    EXPECT_EQ(g->background, imgreg_find("cpk_wall.tga"));
    EXPECT_NE(g->background->pixels, nullptr) << "the page shows its pixels";
    // Each size is decided by itself: the negative width is taken from the picture, while the
    // height of 30 stays as given.
    cpk_grid* h = read(head(-1, 30, 4, 2, "wall.tga \"\" N N \"\"") + cells(8), "h.cpk");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->grid_width, 64);
    EXPECT_EQ(h->grid_height, 30);
}

TEST_F(pick_grid_test, files_that_cannot_be_grids_give_their_alert_and_every_record_back) {
    const bool have_picture = targa(path("shaders/wall.tga"), 64, 48);
    struct refused_case {
        const char* name;
        std::string file;  // "" writes no file
        std::vector<int> alerts;
        // Marks a case that needs wall.tga to exist. It is passed over when the picture could not
        // be made.
        bool needs_picture = false;
    };
    // Alert 14 is for a background that is missing or outside the folder, 9 for one that is no
    // picture, 5 for a file that ends too early and 24 for sizes that make no grid. Cells narrower
    // than a pixel come from 2 / 3, which truncates to 0.
    const std::vector<refused_case> cases = {
        {"a_missing_file_says_nothing", "", {}},
        {"a_missing_background", head(8, 8, 1, 1, "gone.tga \"\" N N \"\"") + cells(1), {14}},
        {"a_background_outside_the_folder", head(8, 8, 1, 1, "../wall.tga \"\" N N \"\"") + cells(1), {14}},
        {"a_background_that_is_no_picture", head(8, 8, 1, 1, "g.cpk \"\" N N \"\"") + cells(1), {9}},
        {"an_empty_file", " ", {5}},
        {"a_file_cut_in_the_head", "100 100 3 3\n\"\" Bevel Y 10", {5}},
        {"a_file_cut_in_the_cells", head(20, 20, 2, 2, plain_head) + cells(3), {5}},
        {"a_file_cut_before_the_last_word", head(20, 20, 2, 2, plain_head) + cells(3) + "1 2 3 \"d\" ", {5}},
        {"a_file_cut_after_120_cells", head(150, 10, 15, 10, plain_head) + cells(120), {5}},
        {"a_file_cut_on_a_shared_background", head(64, 48, 2, 1, "wall.tga \"\" N N \"\"") + cells(1), {5}, true},
        {"no_columns", head(100, 100, 0, 3, plain_head) + cells(1), {24}},
        {"negative_lines", head(100, 100, 3, -2, plain_head) + cells(1), {24}},
        {"cells_narrower_than_a_pixel", head(2, 100, 3, 1, plain_head) + cells(3), {24}},
        {"cells_lower_than_a_pixel", head(100, 0, 1, 1, plain_head) + cells(1), {24}},
        {"a_grid_wider_than_a_picture_can_be", head(40000, 10, 1, 1, plain_head) + cells(1), {24}},
        {"a_grid_higher_than_a_picture_can_be", head(10, 2147483647, 1, 1, plain_head) + cells(1), {24}},
        {"a_negative_size_without_a_background", head(-1, 10, 1, 1, plain_head) + cells(1), {24}},
        {"words_for_numbers", "width height columns lines\n", {24}},
    };
    // A grid that keeps the background which one refused file also names.
    cpk_grid* keeper = have_picture ? read(head(64, 48, 1, 1, "wall.tga \"\" N N \"\"") + cells(1), "keeper.cpk") : nullptr;
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_picture && !have_picture) continue;
        // The file of the case before has to go, or the case without a file would read that one.
        std::remove(path("shaders/g.cpk").c_str());
        if (!c.file.empty()) write_file(path("shaders/g.cpk"), c.file);
        alerts().clear();
        EXPECT_EQ(cpk_read("g.cpk"), nullptr);
        EXPECT_EQ(alerts(), c.alerts);
        // The list must be as it was before the refused file: the keeper alone, or empty when
        // there is no keeper.
        EXPECT_EQ(cpk_grid_list, keeper);
        EXPECT_EQ(cpk_pools.grids_taken, keeper ? 1 : 0);
        EXPECT_EQ(cpk_pools.cells_taken, keeper ? 1 : 0);
        // A background that failed to load must not stay registered under its name. The next line
        // covers the case where the grid file names itself as its picture.
        EXPECT_EQ(imgreg_find("cpk_gone.tga"), nullptr);
        EXPECT_EQ(imgreg_find("cpk_g.cpk"), nullptr);
        if (keeper) {
            // The refused file shares this picture and lets go of it again, which must not take it
            // from the grid that still uses it.
            EXPECT_EQ(imgreg_find("cpk_wall.tga"), keeper->background);
        }
    }
    cpk_free_grid(keeper);
    expect_pools_empty();
    // The keeper was the last user of the picture, so freeing it has to empty the image registry.
    EXPECT_EQ(imgreg.head, nullptr);
}

TEST_F(pick_grid_test, two_grids_on_one_background_share_its_named_image) {
    if (!targa(path("shaders/wall.tga"), 40, 20)) GTEST_SKIP() << "netpbm is not installed";
    // Both files have the same content and differ only in name, so the one thing the two grids can
    // share is the picture.
    const std::string file = head(40, 20, 2, 1, "wall.tga \"\" N N \"\"") + cells(2);
    cpk_grid* a = read(file, "a.cpk");
    cpk_grid* b = read(file, "b.cpk");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cpk_grid_list, b) << "newest first";
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->background, b->background);
    // The other grid still uses the picture, so its record and its pixels have to survive this.
    cpk_free_grid(a);
    EXPECT_EQ(imgreg_find("cpk_wall.tga"), b->background);
    EXPECT_NE(b->background->pixels, nullptr);
    cpk_free_grid(a); // once only
    // The second free of the same grid must change nothing. If it counted again, the count would
    // be 0 and the shared picture could be lost to the grid that remains.
    EXPECT_EQ(cpk_pools.grids_taken, 1);
    cpk_free_grid(b);
    EXPECT_EQ(imgreg_find("cpk_wall.tga"), nullptr);
    expect_pools_empty();
}

// ---- Names

TEST_F(pick_grid_test, the_grid_of_a_shader_is_found_by_its_last_extension_in_any_case) {
    // The stem keeps its case and inner dots; only the last extension counts, so "stone.qsd.bak"
    // gives nothing. A name with a folder in it or with nothing before the extension gives an
    // empty stem, which means no grid.
    const struct {
        const char* shader;
        const char* stem;
    } cases[] = {
        {"stone.qsd", "stone"}, {"STONE.QSD", "STONE"}, {"a.b.QsD", "a.b"}, {"stone.qsd.bak", ""},
        {"stone", ""},          {"../stone.qsd", ""},   {".qsd", ""},        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shader);
        EXPECT_EQ(cpk_shader_stem(c.shader), c.stem);
    }
    EXPECT_EQ(cpk_shader_stem(nullptr), "");
    cpk_cell cell{};
    // An empty word, NULL and nil in any case mean no picture, and so does a name that leads into
    // another folder.
    for (const char* none : {"", "NULL", "nil", "Nil", "../a.tga", "a/b.tga"}) {
        text_copy(cell.picture, none, cpk_name_size);
        EXPECT_EQ(cpk_cell_picture(&cell), nullptr) << none;
    }
    // Begins with "nil" but is a longer word, so the comparison has to take the whole name.
    text_copy(cell.picture, "nill.tga", cpk_name_size);
    EXPECT_STREQ(cpk_cell_picture(&cell), "nill.tga");
}

// ---- Writing

TEST_F(pick_grid_test, a_grid_written_back_has_exactly_the_fixed_lines) {
    cpk_grid* g = read(three_by_three);
    ASSERT_NE(g, nullptr);
    // The writer is given the shader's name and derives the grid's from it: stone.qsd gives
    // stone.cpk.
    ASSERT_EQ(cpk_write("stone.qsd", g), 1);
    EXPECT_EQ(read_file(path("shaders/stone.cpk")), three_by_three_written);
    // Read again it is the same grid, and written again the same bytes.
    cpk_grid* again = cpk_read("stone.cpk");
    ASSERT_NE(again, nullptr);
    // Writing the rounded size makes the round trip stable: 99 / 3 is 33 again, so the grid does
    // not shrink each time it is saved.
    EXPECT_EQ(again->grid_width, 99);
    EXPECT_EQ(again->cell_width, 33);
    EXPECT_EQ(cells_of(*again).size(), 9u);
    ASSERT_EQ(cpk_write("copy.qsd", again), 1);
    EXPECT_EQ(read_file(path("shaders/copy.cpk")), three_by_three_written);
}

TEST_F(pick_grid_test, the_writer_keeps_names_readable_and_the_files_own_case) {
    cpk_grid* g = read(head(10, 10, 1, 1, "\"\" nil N N nil") + cells(1));
    ASSERT_NE(g, nullptr);
    // Set directly in the record. Quotes inside a quoted word would end it early on reading, so
    // the writer turns them into apostrophes.
    std::strcpy(g->first_cell->name, "say \"hi\"");
    // A grid file that already exists in another spelling has to be overwritten under that
    // spelling, or the folder would hold two grids for one shader.
    write_file(path("shaders/Stone.CPK"), "old");
    ASSERT_EQ(cpk_write("STONE.QSD", g), 1);
    EXPECT_FALSE(exists(path("shaders/STONE.cpk")));
    const std::string written = read_file(path("shaders/Stone.CPK"));
    EXPECT_NE(written.find("  0   1   2  \"say 'hi'\"                         \"\"\n"), std::string::npos) << written;
    // The missing styles are written as empty words and not as the "nil" that was read, and the
    // missing colour as a plain N without three numbers.
    EXPECT_NE(written.find("#Frame name\n\"\"\n#Grid color\nN\n#Picking\nN\n#Style name\n\"\"\n\n"),
              std::string::npos)
        << written;
    cpk_grid* back = cpk_read("Stone.CPK");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->first_cell->name, "say 'hi'");
    // Nothing is written for a name that is no shader's.
    EXPECT_EQ(cpk_write("stone.txt", g), 0);
    // This is the name that would have come from cutting off ".txt" without looking at the
    // extension.
    EXPECT_FALSE(exists(path("shaders/stone.cpk")));
}

TEST_F(pick_grid_test, a_failed_write_leaves_the_old_file_whole_and_says_so) {
    cpk_grid* g = read(three_by_three);
    ASSERT_NE(g, nullptr);
    // Every step of a save fails in turn, from opening the temporary file to renaming it over the
    // old one.
    for (fio_op op : {fio_op::open, fio_op::write, fio_op::sync, fio_op::close, fio_op::rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        // Written anew in each round, so a round that damaged the file cannot spoil the next.
        write_file(path("shaders/stone.cpk"), "the old grid");
        alerts().clear();
        fio_fail(op);
        EXPECT_EQ(cpk_write("stone.qsd", g), 0);
        fio_clear_faults();
        EXPECT_EQ(read_file(path("shaders/stone.cpk")), "the old grid");
        EXPECT_EQ(alerts(), std::vector<int>{21});
        // The temporary file must be gone whichever step failed.
        EXPECT_FALSE(exists(path("shaders/qvcpk0.tmp")));
    }
}

// ---- The grid of a material's shader

TEST_F(pick_grid_test, a_material_keeps_the_grid_of_its_shader_until_it_takes_another) {
    shader("stone.qsd", node(1, GRAPH_QM4_LEAF, 0), leaf_line());
    shader("slate.qsd", node(1, GRAPH_QM4_LEAF, 0), leaf_line());
    // Only stone.qsd gets a grid file. slate.qsd has none, so changing to it must leave the
    // material without a grid.
    write_file(path("shaders/stone.cpk"), head(20, 10, 2, 1, plain_head) + cells(2));
    load("a.db", one_object_db("Obj", "stone.qsd", leaf_line()));
    ASSERT_EQ(material_count, 1);
    material& m = material_table[0];
    ASSERT_NE(m.pick_grid, nullptr);
    EXPECT_EQ(m.pick_grid->columns, 2);
    EXPECT_STREQ(m.pick_grid->first_cell->name, "c0");
    // The picker shows it when the other shader comes.
    cpk_current = m.pick_grid;
    // Puts the picker into the state in which losing the grid matters: it shows the very record
    // that is about to be freed.
    picker_set_grid_mode(1);
    std::strcpy(m.shader_file, "slate.qsd");
    // Evaluates the material again with the new shader name. This frees the old grid and looks for
    // the one of slate.qsd.
    traite_block_map(&m, 1);
    EXPECT_EQ(m.pick_grid, nullptr);
    // The picker's pointer must be cleared with the grid, or it would go on naming a freed record.
    // The grid mode has nothing left to show and is switched off too.
    EXPECT_EQ(cpk_current, nullptr);
    EXPECT_EQ(picker.grid_mode, 0);
    expect_pools_empty();
}

TEST_F(pick_grid_test, an_upper_case_shader_finds_its_grid) {
    shader("STONE.QSD", node(1, GRAPH_QM4_LEAF, 0), leaf_line());
    // The stem keeps the upper case of the shader's name and the extension is in lower case, so
    // this is the name that the load looks for.
    write_file(path("shaders/STONE.cpk"), head(10, 10, 1, 1, plain_head) + cells(1));
    load("a.db", one_object_db("Obj", "STONE.QSD", leaf_line()));
    ASSERT_EQ(material_count, 1);
    ASSERT_NE(material_table[0].pick_grid, nullptr);
    EXPECT_EQ(material_table[0].pick_grid->grid_width, 10);
}

TEST_F(pick_grid_test, the_renderer_reads_no_grid) {
    // Replaces the installer's profile set by the fixture. The grid file is there and valid, so a
    // missing grid can only come from the profile.
    use_renderer();
    shader("stone.qsd", node(1, GRAPH_QM4_LEAF, 0), leaf_line());
    write_file(path("shaders/stone.cpk"), head(10, 10, 1, 1, plain_head) + cells(1));
    load("a.db", one_object_db("Obj", "stone.qsd", leaf_line()));
    ASSERT_EQ(material_count, 1);
    EXPECT_EQ(material_table[0].pick_grid, nullptr);
    expect_pools_empty();
}
