/*
 * Checks that shading trees written as text lines read back as the same trees, and that malformed
 * lines are refused whole. The fixture's `written` saves a tree to a file and returns the text;
 * `read` goes the other way inside scan_guarded, so an abandoned read comes back as null with its
 * alert number kept in g_alerts. Maps met while reading land in the shared pending_maps queue
 * without a texture, and a test that wants to write them again must resolve them first. The queue
 * outlasts both a read and the freeing of the tree, so tests that count its entries depend on what
 * was read before.
 */
#include "scene/tree_lines.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../shading/tree_fixture.h"
#include "core/messages.h"
#include "core/text_scanner.h"
#include "quilvar_test.h"

namespace {

// Global because the observer is a plain function with no object to store into. Tests that read
// several texts clear it in between, since they compare the whole list.
std::vector<int> g_alerts;

void record_alert(int n, std::span<const msg_arg>) { g_alerts.push_back(n); }

class tree_lines_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_alerts.clear();
        err_observe_format(record_alert);
        // A queued map records this count as its object, as the map test shows with 3, so each
        // test has to start from a known value.
        material_count = 0;
    }
    void TearDown() override {
        err_observe_format(nullptr);
        // Queue entries point at nodes that the test has usually freed by now, and a rename left
        // behind would change the names that later tests write.
        db_map_queue_clear();
        db_rename_clear();
        // `read` leaves its input file open, so it is closed here.
        scan_close();
        quilvar_test::TearDown();
    }

    // The stream is closed before the file is read, so that buffered text is on disk. EXPECT is
    // used since an ASSERT can't stand in a function that returns a value; each call replaces the
    // file of the one before.
    static std::string written(const tree_node* node, int depth = 0) {
        fio_stream out;
        EXPECT_TRUE(out.open("out.txt", fio_write_truncate));
        db_write_tree(out, depth, node);
        EXPECT_TRUE(out.close());
        return read_file("out.txt");
    }

    // Reads one tree from text; null when the read was abandoned.
    static tree_node* read(const std::string& text, bool* ok = nullptr) {
        write_file("in.txt", text);
        tree_node* root = nullptr;
        // `root` is set only when db_read_tree returns, so a read abandoned halfway leaves it null
        // whatever had been built.
        bool done = scan_guarded([&] {
            scan_open_file("in.txt");
            root = db_read_tree();
        });
        if (ok) *ok = done;
        return root;
    }

    // What the queued maps name, made real: as the texture files will, so that the maps are written again.
    static void resolve_queued_maps() {
        // Follows the node pointer of every entry, so it must run while all the trees read since
        // the queue was last cleared are alive.
        for (int32_t i = 0; i < pending_maps.count; ++i) {
            pending_map& e = pending_maps.entries[i];
            e.node->texture = tex_add(e.name, e.folder_number, e.folder_path);
            // With this flag left on, the writer would put "rien.tga" in place of the name.
            e.node->map_flags &= ~MAP_NO_TEXREF;
        }
    }
};

std::string leaf_line(const char* colours_and_numbers) { return std::string("e     ") + colours_and_numbers + "\n"; }

// A black colour as db_write_int_triple writes it: two spaces between the numbers and six after
// the last.
const char* const zero_colour = "0  0  0      ";

} // namespace

TEST_F(tree_lines_test, numbers_vectors_and_colours_are_written_in_the_shared_formats) {
    // A whole number that isn't negative takes one decimal in at least five places, so 2 gets two
    // leading spaces and 3e9, already longer, gets none. The rest take six decimals, -0.0 among
    // them for its sign. Six decimals also mean that 1e-7 is written as zero.
    struct {
        double v;
        const char* text;
    } numbers[] = {{2.0, "  2.0  "},        {3.0, "  3.0  "},        {-3.0, "-3.000000  "}, {-0.0, "-0.000000  "},
                   {0.0, "  0.0  "},        {0.5, "0.500000  "},     {120.25, "120.250000  "},
                   {3e9, "3000000000.0  "}, {1e-7, "0.000000  "}};
    for (const auto& n : numbers) {
        fio_stream out;
        ASSERT_TRUE(out.open("n.txt", fio_write_truncate));
        db_write_number(out, n.v);
        ASSERT_TRUE(out.close());
        EXPECT_EQ(read_file("n.txt"), n.text) << n.v;
    }
    fio_stream out;
    ASSERT_TRUE(out.open("v.txt", fio_write_truncate));
    // Vectors keep to six decimals even for whole numbers: 1 is "1.000000" here, not "  1.0".
    db_write_vector(out, {1, -2.5, 0});
    db_write_int_triple(out, {255, 7, 0});
    ASSERT_TRUE(out.close());
    EXPECT_EQ(read_file("v.txt"), "1.000000  -2.500000  0.000000      255  7  0      ");
}

// db_printf against the C library's printf in the C locale, and its decimal point under a locale of commas.
TEST_F(tree_lines_test, db_printf_writes_as_printf_in_the_c_locale_whatever_the_locale) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct real_row {
        const char* format;
        double v;
    };
    // Several rows hang on exact rounding. 0.95 is stored slightly below its name and prints as
    // 0.9 with one decimal, 0.05 slightly above and prints as 0.1, and 2.5 with no decimals is a
    // tie that goes to the even 2. For "%g", 100000 is still written out while 1000000 turns to
    // 1e+06.
    const real_row reals[] = {
        {"%f", 1.5},      {"%f", -0.0},         {"%lf", 123456789.125}, {"%f", 1e30},        {"%g", 0.0001},
        {"%g", 1e30},     {"%g", -2.5e-7},      {"%g", 100000},         {"%g", 1000000},     {"%g", 0},
        {"%g", -0.0},     {"%.1f", 0.95},       {"%.1lf", 0.05},        {"%.1f", 1},         {"%7.6f", 3.25},
        {"%5.1f", 2},     {"%-9.2f|", 1.0},     {"%+e", 12345.678},     {"%08.3f", -1.5},    {"%G", 1e-10},
        {"%E", 0.5},      {"% f", 2},           {"%f", inf},            {"%9f|", -inf},      {"%g", nan},
        {"%.0f", 2.5},    {"%.3g", 1234.5},     {"%.10g", 1.0 / 3},     {"%012.4e", -3e-300}, {"%F", inf},
    };
    auto written = [](auto&&... args) {
        fio_stream out;
        EXPECT_TRUE(out.open("p.txt", fio_write_truncate));
        EXPECT_TRUE(db_printf(out, args...));
        EXPECT_TRUE(out.close());
        return read_file("p.txt");
    };
    char expected[600];
    for (const real_row& r : reals) {
        std::snprintf(expected, sizeof expected, r.format, r.v);
        EXPECT_EQ(written(r.format, r.v), expected) << r.format << " " << r.v;
    }
    // The C library's line is the expected one, so format and arguments must stay the same in both
    // calls.
    std::snprintf(expected, sizeof expected, "%d|%5d|%-5d|%ld|%lld|%u|%x|%03u|%zu|%c|%3c|%s|%8s|%-4s|%.2s|%%|%i",
                  -5, 42, 7, -1234567890123L, 9000000000000LL, 4000000000u, 255, 7u, size_t{12}, 'q', 'r', "text",
                  "right", "le", "cut", -0);
    EXPECT_EQ(written("%d|%5d|%-5d|%ld|%lld|%u|%x|%03u|%zu|%c|%3c|%s|%8s|%-4s|%.2s|%%|%i", -5, 42, 7,
                      -1234567890123L, 9000000000000LL, 4000000000u, 255, 7u, size_t{12}, 'q', 'r', "text", "right",
                      "le", "cut", -0),
              expected);
    // Edge cases of the integer formats: a zero with precision 0 prints no digit, only the sign if
    // "+" asks for one; "%#o" of 0 prints a single 0; INT32_MIN has no positive counterpart in 32
    // bits, so negating it as an int would overflow.
    std::snprintf(expected, sizeof expected, "%+d|% d|%08d|%-8d|%.3d|%8.3d|%#x|%#o|%#o|%X|%.0d|%+.0d|%-+6d|%d|%lu", 7,
                  7, -42, -42, 5, -5, 255, 8, 0, 0xbeefu, 0, 0, 3, INT32_MIN, ~0ul);
    EXPECT_EQ(written("%+d|% d|%08d|%-8d|%.3d|%8.3d|%#x|%#o|%#o|%X|%.0d|%+.0d|%-+6d|%d|%lu", 7, 7, -42, -42, 5, -5, 255,
                      8, 0, 0xbeefu, 0, 0, 3, INT32_MIN, ~0ul),
              expected);
    EXPECT_EQ(written("o\t%d\t%d\t %ld # %s\n", 3, 4, 5L, "faces"), "o\t3\t4\t 5 # faces\n");

    // Under a locale with a decimal comma printf follows it; db_printf does not.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    // Restores the locale however the test ends. Left in place, the comma would reach every later
    // printf in the program.
    struct back_to_c {
        ~back_to_c() { std::setlocale(LC_ALL, "C"); }
    } restore;
    std::snprintf(expected, sizeof expected, "%f", 0.5);
    // Proves that the comma is in force; without it the next check could pass under a locale that
    // changes nothing.
    EXPECT_STREQ(expected, "0,500000");
    EXPECT_EQ(written("%f %g %.1f %e", 0.5, 0.25, 1.0, 2.0), "0.500000 0.25 1.0 2.000000e+00");
}

TEST_F(tree_lines_test, a_leaf_and_a_split_are_written_as_their_lines) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade.glow_exponent = 0.5;
    // The four colours of a new leaf are black, its exponent 6 and its index 1. The glow colour,
    // its exponent, a value of 1.0 and a final 0 follow, so 0.5 is the only number here that isn't
    // a default.
    std::string four_colours = std::string(zero_colour) + zero_colour + zero_colour + zero_colour;
    EXPECT_EQ(written(e), leaf_line((four_colours + "  6.0    1.0  " + zero_colour + "0.500000    1.0  0  ").c_str()));

    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = e;
    c->child2 = leaf({200, 10, 10});
    std::string text = written(c);
    std::vector<std::string> lines;
    // Only text that ends in a line end is counted, so a last line without one would leave two
    // lines and fail the size check.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 6), "c     ");
    // Each level indents by five spaces. The parent comes first, then `child`, then `child2`,
    // which is the order the reader needs.
    EXPECT_EQ(lines[1].substr(0, 11), "     e     ");
    EXPECT_EQ(lines[2].substr(0, 16), "     e     200  ");
    // Frees both leaves as well, since they hang below c.
    tree_free(c);
}

TEST_F(tree_lines_test, leaf_lines_read_with_their_optional_values_and_flags) {
    // Four colours and two numbers only: glow stays black and its exponent as made.
    tree_node* n = read("e 10 20 30  0 0 0  0 0 0  0 0 0  8  1\n");
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->kind, 'e');
    shading s = static_cast<tree_leaf*>(n)->shade;
    EXPECT_EQ(s.diffuse.blue, 30);
    EXPECT_EQ(s.spec_exponent, 8);
    EXPECT_EQ(s.glow.red, 0);
    EXPECT_EQ(s.glow_exponent, 0);
    EXPECT_EQ(s.flags, SHADE_DIFFUSE);
    tree_free(n);

    // Without its letter; an index of 2.5 becomes 1; the dropped value out of 0..1 gives alert 27.
    n = read("1. 1. 1.  0 0 0  0 0 0  200 200 200  6  2.5  9 9 9  3  7  0\n");
    ASSERT_NE(n, nullptr);
    s = static_cast<tree_leaf*>(n)->shade;
    EXPECT_EQ(s.diffuse.red, 255);
    EXPECT_EQ(s.refr_index, 1.0);
    EXPECT_EQ(s.refr_inverse, 1.0);
    EXPECT_EQ(s.glow.green, 9);
    EXPECT_EQ(s.glow_exponent, 3);
    EXPECT_EQ(s.flags, SHADE_DIFFUSE | SHADE_TRANSMIT | SHADE_GLOW);
    EXPECT_EQ(g_alerts, std::vector<int>{27});
    tree_free(n);

    // A transmitting leaf of index 1.5 refracts only from its second derivation.
    seen_refractive = seen_transparent = 0;
    n = read("e 0 0 0  0 0 0  0 0 0  200 200 200  6  1.5\n");
    // A reference, not a copy as above: db_shading_flags changes the leaf itself, and the later
    // checks look at that change. It returns 1 when the refracting flag is added and 0 once
    // nothing is left to change.
    shading& g = static_cast<tree_leaf*>(n)->shade;
    EXPECT_EQ(g.flags, SHADE_TRANSMIT);
    EXPECT_EQ(seen_transparent, 1);
    EXPECT_EQ(seen_refractive, 0);
    EXPECT_EQ(db_shading_flags(g), 1);
    EXPECT_EQ(g.flags, SHADE_TRANSMIT | SHADE_REFRACT);
    EXPECT_EQ(seen_refractive, 1);
    EXPECT_EQ(db_shading_flags(g), 0);
    tree_free(n);
}

TEST_F(tree_lines_test, split_lines_read_their_words_tables_and_regions) {
    // In order: origin, three axes, cell and a last vector. The zero w axis and the zero in the
    // cell are there on purpose: neither may be divided by, so both must come back as 0, while the
    // cell's 4 gives 0.25.
    const std::string vectors = "1 2 3  2 0 0  0 3 0  0 0 0  4 0 8  0.5 0.5 0.5 ";
    const std::string leaves = "e 1 1 1 0 0 0 0 0 0 0 0 0 6 1\ne 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n";
    struct {
        std::string tail;
        // `tables` is the number of values on the line, 75 for three tables of 25, or 0 where no
        // table is expected.
        int smoothed, rule, region, tables;
    } cases[] = {
        {"Smoothed -1", 1, 0, 0, 0},
        {"Boolean 0.5", 0, 0, 0, 75},
        {"S", 0, SPLIT_BOX, 0, 0},
        {"Smoothed  S b", 1, SPLIT_BOX, 1, 0},
        {"y", 0, 0, 2, 0},
        {"Sundry y", 0, 0, 2, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        std::string more;
        // The tail already holds value 0, so the numbers 1 to 74 follow, each equal to its
        // position. The last value of the third table is therefore 2 * 25 + 24 = 74.
        for (int i = 1; i < k.tables; ++i) more += " " + std::to_string(i);
        tree_node* n = read("c " + vectors + k.tail + more + "\n" + leaves);
        ASSERT_NE(n, nullptr) << k.tail;
        ASSERT_EQ(n->kind, 'c');
        auto* c = static_cast<tree_checker*>(n);
        EXPECT_EQ(c->smoothed, k.smoothed) << k.tail;
        EXPECT_EQ(c->rule, k.rule) << k.tail;
        EXPECT_EQ(c->region, k.region) << k.tail;
        if (k.tables) {
            for (int t = 0; t < 3; ++t) ASSERT_EQ(c->table[t].count, 25);
            EXPECT_EQ(c->table[0].values[0], 0.5f);
            EXPECT_EQ(c->table[2].values[24], 74.0f);
        } else {
            EXPECT_EQ(c->table[0].values, nullptr) << k.tail;
        }
        // Axes are made unit, the cell inverted where it is not zero, and both children read.
        EXPECT_NEAR(c->axis_u.x, 1.0, 1e-7);
        EXPECT_NEAR(c->axis_v.y, 1.0, 1e-7);
        EXPECT_EQ(c->axis_w.z, 0.0);
        EXPECT_EQ(c->cell_inv.x, 0.25);
        EXPECT_EQ(c->cell_inv.y, 0.0);
        EXPECT_EQ(c->half_span.x, 1.5);
        ASSERT_NE(c->child2, nullptr);
        // The second child reads correctly only if the split line used up exactly its own values.
        EXPECT_EQ(static_cast<tree_leaf*>(c->child2)->shade.diffuse.red, 2);
        tree_free(n);
    }
}

TEST_F(tree_lines_test, map_lines_read_in_the_current_and_the_older_forms) {
    // Not 0, so that the object number in the queue entry can be told from a default.
    material_count = 3;
    tree_from_shader_file = 0;
    seen_user_map = 0;
    // Every option on: repeats, both keys and the third key option, no flag 4, flag 8, projection S, P, I.
    tree_node* n = read("m     \"wood.tga\" \"/tex/woods\" 4   1 2 3  0 0 1  1 0 0  0 1 0  30  2  3  0.5  0.25  0.75  "
                        "X 0.1  Y 0.2  C 1 2 3  Y 4 5 6  Y Y  Y  Y  S  P  I  100 100 100  V 0.5   10 20 30  0 0 0  "
                        "40 40 40  12\n"
                        "e 5 5 5  0 0 0  0 0 0  0 0 0  6 1\n");
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->kind, 'm');
    auto* m = static_cast<tree_map*>(n);
    EXPECT_EQ(m->map_flags, MAP_NO_TEXREF | MAP_REPEAT_U | MAP_REPEAT_V | MAP_KEY1 | MAP_KEY2 | MAP_KEY_RANGE |
                                MAP_MIRROR_V | MAP_FRONT_ONLY | MAP_BUMP_ONLY);
    EXPECT_EQ(m->texture, -1);
    EXPECT_EQ(m->origin.z, 3);
    EXPECT_EQ(m->normal.z, 1);
    EXPECT_EQ(m->angle, 30);
    EXPECT_EQ(m->size_v, 3);
    EXPECT_EQ(m->ref_size_v, 3);
    EXPECT_EQ(m->bump, 0.5);
    EXPECT_EQ(m->offset_u, 0.25);
    EXPECT_EQ(m->gap_v, 0.2);
    EXPECT_EQ(m->ref_gap_u, 0.1);
    EXPECT_EQ(m->key2.blue, 6);
    EXPECT_EQ(m->projection, 4);
    EXPECT_EQ(m->user_colour.red, 100);
    EXPECT_EQ(m->user_value, 0.5);
    // 100 + 0.5 * (127 - 100) = 113.5, cut to 113. The colour as read stays in user_colour.
    EXPECT_EQ(m->shade.diffuse.red, 113); // halfway to grey 127
    EXPECT_EQ(m->shade.specular.green, 20);
    EXPECT_EQ(m->shade.transmission.blue, 40);
    EXPECT_EQ(m->shade.spec_exponent, 12);
    EXPECT_EQ(m->shade.flags, SHADE_DIFFUSE | SHADE_SPECULAR | SHADE_TRANSMIT);
    // sin 30 is 0.5; fabs leaves open which way the axis turns.
    EXPECT_NEAR(std::fabs(m->rot_u.y), 0.5, 1e-6); // the u axis turned by 30 degrees about the normal
    EXPECT_EQ(seen_user_map, 1);
    ASSERT_NE(m->child, nullptr);
    EXPECT_EQ(m->child->kind, 'e');
    ASSERT_EQ(pending_maps.count, 1);
    EXPECT_EQ(pending_maps.entries[0].object, 3);
    EXPECT_STREQ(pending_maps.entries[0].name, "wood.tga");
    EXPECT_STREQ(pending_maps.entries[0].folder_path, "/tex/woods");
    EXPECT_EQ(pending_maps.entries[0].folder_number, 4);
    EXPECT_EQ(pending_maps.entries[0].node, m);
    tree_free(n);

    // The older form: no folder, no offsets, one 'T' key colour; in a shader file every map is the shader's.
    tree_from_shader_file = 1;
    seen_user_map = 0;
    n = read("m brick.tga 0 0 0  0 0 1  1 0 0  0 1 0  0  1  1  0  N  N  T 9 9 9  N  N  C  N  50 60 70  0 0 0  0 0 0  "
             "0 0 0  6\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n");
    // Put back before the first ASSERT, which could leave the test and make later reads treat
    // their maps as a shader's.
    tree_from_shader_file = 0;
    ASSERT_NE(n, nullptr);
    m = static_cast<tree_map*>(n);
    // The single key colour sets MAP_KEY1, yet its value is found in key2. The values this form
    // lacks get defaults: offset 0.5, an empty folder path and folder number -1.
    EXPECT_EQ(m->map_flags, MAP_NO_TEXREF | MAP_SHADER | MAP_KEY1 | MAP_KEEP_U);
    EXPECT_EQ(m->offset_u, 0.5);
    EXPECT_EQ(m->key2.red, 9);
    EXPECT_EQ(m->projection, 1);
    EXPECT_EQ(m->shade.diffuse.blue, 70);
    EXPECT_EQ(seen_user_map, 0);
    // Freeing the first tree didn't remove its entry, so the new map is entry 1.
    ASSERT_EQ(pending_maps.count, 2);
    EXPECT_STREQ(pending_maps.entries[1].folder_path, "");
    EXPECT_EQ(pending_maps.entries[1].folder_number, -1);
    tree_free(n);
}

TEST_F(tree_lines_test, a_tree_of_every_kind_reads_back_as_it_was_written) {
    tree_node* tree = every_kind_tree();
    const std::string text = written(tree);
    // The user map is "wood.tga" without the shader flag; the shader map is marked "K".
    EXPECT_NE(text.find("m     \"wood.tga\" \"/textures\" 2   1.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("     m     \"brick.tga\" \"/textures\" 2   K "), std::string::npos) << text;
    // Ten spaces are two levels: the turbulence node lies below both maps.
    EXPECT_NE(text.find("\n          t     "), std::string::npos) << text;

    material m{};
    material_count = 0;
    write_file("in.txt", text);
    tree_node* back = nullptr;
    ASSERT_TRUE(scan_guarded([&] {
        scan_open_file("in.txt");
        back = db_read_tree_into_material(&m);
    }));
    EXPECT_EQ(m.flags, MAT_USER_MAP);
    ASSERT_EQ(pending_maps.count, 2);
    // Needed before the tree is written again, as the maps just read have no texture yet and their
    // names would be lost.
    resolve_queued_maps();
    // Equal text covers every value the lines carry, but a value written and read wrongly in the
    // same way would pass; the checks below look at the nodes for that reason.
    EXPECT_EQ(written(back), text);
    // The values themselves, where the lines carry them exactly.
    auto* user = static_cast<tree_map*>(back);
    auto* shader = static_cast<tree_map*>(user->child);
    auto* t = static_cast<tree_turbulent*>(shader->child);
    auto* c = static_cast<tree_checker*>(t->child);
    EXPECT_EQ(shader->bump, 0.5);
    EXPECT_EQ(user->angle, 30);
    EXPECT_EQ(t->table_count, 3);
    EXPECT_EQ(t->table[2], -0.5f);
    EXPECT_EQ(c->rule, SPLIT_BOX);
    EXPECT_EQ(c->smoothed, 1);
    EXPECT_EQ(c->region, 2);
    EXPECT_EQ(c->table[1].values[3], 1.75f);
    EXPECT_EQ(describe(c->child), describe(static_cast<tree_checker*>(static_cast<tree_turbulent*>(
                                       static_cast<tree_map*>(static_cast<tree_map*>(tree)->child)->child)->child)->child));
    tree_free(back);
    tree_free(tree);
}

TEST_F(tree_lines_test, maps_without_texture_renames_and_missing_nodes_are_written_readably) {
    // A map that names no texture gives its place to its child.
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->child = leaf({9, 9, 9});
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = m;
    std::string text = written(c, 1);
    EXPECT_NE(text.find("\n          e     9  9  9"), std::string::npos) << text;
    // Works only while c isn't smoothed, because the word "Smoothed" holds an m too.
    EXPECT_EQ(text.find('m'), std::string::npos);
    // The empty second child is written as a leaf of the defaults: the lines are a whole tree.
    tree_node* back = read(text);
    ASSERT_NE(back, nullptr);
    auto* bc = static_cast<tree_checker*>(back);
    // Without a line for the missing child the reader would run into the end of the file or take a
    // line that belongs to another node.
    ASSERT_NE(bc->child2, nullptr);
    EXPECT_EQ(bc->child2->kind, 'e');
    EXPECT_EQ(static_cast<tree_leaf*>(bc->child2)->shade.spec_exponent, 6);
    tree_free(back);
    tree_free(c);

    // A rename pair matches in any case; a texture index without a record writes "rien.tga".
    db_rename_add("WOOD.TGA", "oak_2.tga");
    tree_map* w = map_node("wood.tga", 0, leaf({1, 1, 1}));
    // The rename acts on the written text alone: once the pairs are cleared, the same node is
    // written as wood.tga again.
    EXPECT_EQ(written(w).substr(0, 17), "m     \"oak_2.tga\"");
    db_rename_clear();
    EXPECT_EQ(written(w).substr(0, 16), "m     \"wood.tga\"");
    tex_release(w->texture);
    w->map_flags |= MAP_NO_TEXREF;
    EXPECT_EQ(written(w).substr(0, 17), "m     rien.tga   ");
    tree_free(w);
}

TEST_F(tree_lines_test, split_tables_are_written_as_the_reader_takes_them) {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = leaf({1, 1, 1});
    c->child2 = leaf({2, 2, 2});
    // A first value of -1 would read as "no tables"; a table of 3 values would shift every line after it.
    c->table[0] = {25, float_table(25, -1), 0};
    c->table[1] = {3, float_table(3, 2), 0};
    c->table[2] = {30, float_table(30, 0), 0};
    tree_node* back = read(written(c));
    ASSERT_NE(back, nullptr);
    auto* b = static_cast<tree_checker*>(back);
    ASSERT_EQ(b->table[0].count, 25);
    // The writer moves the -1 by a tiny amount to keep it from being taken for the mark, so it
    // comes back near -1 and not equal to it.
    EXPECT_NEAR(b->table[0].values[0], -1, 2e-6);
    EXPECT_EQ(b->table[0].values[24], 5.0f);
    EXPECT_EQ(b->table[1].values[2], 2.5f);
    EXPECT_EQ(b->table[1].values[3], 0.0f);
    EXPECT_EQ(b->table[2].values[24], 6.0f);
    EXPECT_EQ(b->smoothed, 0);
    ASSERT_NE(b->child2, nullptr);
    EXPECT_EQ(static_cast<tree_leaf*>(b->child2)->shade.diffuse.red, 2);
    tree_free(back);
    tree_free(c);
}

TEST_F(tree_lines_test, a_tree_too_deep_or_a_table_longer_than_the_file_is_refused_whole) {
    // Turbulence nodes down to a map over a leaf: levels + 2 levels in all.
    auto chain = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "t 0 0 0  1 1 1  1 1 1  0.5\n";
        text += "m a.tga 0 0 0 0 0 1 1 0 0 0 1 0 0 1 1 0 N N C 0 0 0 N 0 0 0 N N Y N P N 1 1 1 0 0 0 0 0 0 0 0 0 6\n";
        return text + "e 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n";
    };
    bool ok = true;
    // One level too many: the map sits at level tree_depth_max and is still accepted, and only the
    // leaf below it fails. The empty queue therefore shows that a refused tree takes its maps back
    // out.
    EXPECT_EQ(read(chain(tree_depth_max - 1), &ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_alerts, std::vector<int>{alert_file_malformed});
    EXPECT_EQ(pending_maps.count, 0);

    // At the limit, it is read, map and all.
    tree_node* n = read(chain(tree_depth_max - 2), &ok);
    EXPECT_TRUE(ok);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(pending_maps.count, 1);
    tree_free(n);
    // The next checks expect an empty queue, which the map just read would spoil.
    db_map_queue_clear();

    // A turbulence table of a billion values in a short file, and one cut short by the end of the file.
    g_alerts.clear();
    // The map is the first child and is read before the bad table, so its queue entry has to be
    // undone here too.
    EXPECT_EQ(read("c 0 0 0 1 0 0 0 1 0 0 0 1 1 1 1 0.5 0.5 0.5\n"
                   "m b.tga 0 0 0 0 0 1 1 0 0 0 1 0 0 1 1 0 N N C 0 0 0 N 0 0 0 N N Y N P N 1 1 1 0 0 0 0 0 0 0 0 0 6\n"
                   "t 0 0 0 1 1 1 1 1 1 0.5 1000000000 1 2 3\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n",
                   &ok),
              nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_alerts, std::vector<int>{alert_file_malformed});
    EXPECT_EQ(pending_maps.count, 0);
    g_alerts.clear();
    // Eight values would fit a text of this length, so the count is accepted and the reading runs
    // out after six; that ends in alert 5, not in the alert for a malformed file.
    EXPECT_EQ(read("t 0 0 0 1 1 1 1 1 1 0.5 8 1 2 3 4 5 6\n", &ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_alerts, std::vector<int>{5});
}

// A number too big for a double reads as infinite and could only be written back as a word the reader
// skips: every later value of the line would shift. So it makes the tree malformed, as does a float table
// value beyond the float range.
TEST_F(tree_lines_test, a_value_that_is_not_finite_is_refused_whole) {
    // A 1 with 399 zeros, far beyond the largest double of about 1.8e308. It tests plain digits,
    // where 1e999 tests the exponent form.
    const std::string digits400 = "1" + std::string(399, '0');
    const std::string map_start = "m a.tga 0 0 0 0 0 1 1 0 0 0 1 0 0 ";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a leaf's exponent", leaf_line("1 1 1 0 0 0 0 0 0 0 0 0 1e999 1")},
        {"a leaf's dropped value", leaf_line("1 1 1 0 0 0 0 0 0 0 0 0 6 1 0 0 0 1 1e999 0")},
        {"a split's vector of 400 digits",
         "c 0 0 0 1 0 0 0 1 0 0 0 1 " + digits400 + " 1 1 0.5 0.5 0.5\ne 1 1 1\ne 2 2 2\n"},
        {"a split table value beyond the float range",
         "c 0 0 0 1 0 0 0 1 0 0 0 1 1 1 1 0.5 0.5 0.5 Boolean 1e39" + std::string(74 * 2, ' ') + "\ne 1 1 1\n"},
        {"a turbulence amplitude", "t 0 0 0 1 1 1 1 1 1 -1e999\ne 1 1 1\n"},
        {"a turbulence table value", "t 0 0 0 1 1 1 1 1 1 0.5 2 1 -" + digits400 + "\ne 1 1 1\n"},
        {"a map's size", map_start + "1e400 1 0 N N C 0 0 0 N 0 0 0 N N Y N P N 1 1 1 0 0 0 0 0 0 0 0 0 6\ne 1 1 1\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        g_alerts.clear();
        // Starts as true, so the check below fails unless `read` really reports the refusal.
        bool ok = true;
        EXPECT_EQ(read(k.text, &ok), nullptr);
        EXPECT_FALSE(ok);
        EXPECT_EQ(g_alerts, std::vector<int>{alert_file_malformed});
        EXPECT_EQ(pending_maps.count, 0);
    }
    // The largest double is still a value.
    tree_node* n = read(leaf_line("1 1 1 0 0 0 0 0 0 0 0 0 1.7e308 1"));
    ASSERT_NE(n, nullptr);
    // The tolerance of 1e295 is tiny beside 1.7e308 and leaves room only for rounding.
    EXPECT_NEAR(static_cast<tree_leaf*>(n)->shade.spec_exponent, 1.7e308, 1e295);
    tree_free(n);
}

// Nothing that is not finite is written: an infinity as the largest float, a NaN as 0, and the line reads
// back with every value in its place. Float tables at the float limit save and reload equal.
TEST_F(tree_lines_test, values_at_the_float_limit_save_and_reload_equal_and_infinities_are_never_written) {
    const float big = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    // A double too is held to the largest float, not to the largest double, so this amplitude has
    // to return as FLT_MAX.
    t->amplitude = std::numeric_limits<double>::infinity();
    t->offset = {std::nan(""), -std::numeric_limits<double>::infinity(), 1};
    t->table_count = 5;
    t->table = float_table(5, 0);
    t->table[0] = big;
    t->table[1] = -big;
    t->table[2] = inf;
    t->table[3] = std::nanf("");
    t->table[4] = 0.5f;
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->smoothed = 1;
    for (int i = 0; i < 3; ++i) c->table[i] = {25, float_table(25, 1), 0};
    c->table[1].values[7] = big;
    c->table[2].values[24] = -inf;
    c->child = leaf({1, 2, 3});
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade.glow_exponent = std::numeric_limits<double>::infinity();
    c->child2 = e;
    t->child = c;

    const std::string text = written(t);
    // Both cases of the letters are searched because printf writes either, depending on the
    // format.
    for (const char* word : {"inf", "nan", "INF", "NAN"}) EXPECT_EQ(text.find(word), std::string::npos) << text;
    bool ok = false;
    tree_node* back = read(text, &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(back, nullptr);
    auto* bt = static_cast<tree_turbulent*>(back);
    EXPECT_EQ(bt->amplitude, static_cast<double>(big));
    EXPECT_EQ(bt->offset.x, 0);
    EXPECT_EQ(bt->offset.y, -static_cast<double>(big));
    EXPECT_EQ(bt->offset.z, 1);
    ASSERT_EQ(bt->table_count, 5);
    // Exact equality is right here: the largest float is a whole number and is written with all
    // its digits, so nothing is lost on the way.
    EXPECT_EQ(bt->table[0], big);
    EXPECT_EQ(bt->table[1], -big);
    EXPECT_EQ(bt->table[2], big);
    EXPECT_EQ(bt->table[3], 0);
    EXPECT_EQ(bt->table[4], 0.5f);
    auto* bc = static_cast<tree_checker*>(bt->child);
    ASSERT_EQ(bc->kind, 'c');
    EXPECT_EQ(bc->table[1].values[7], big);
    EXPECT_EQ(bc->table[2].values[24], -big);
    // 1 + 0.25 * 23 = 6.75, exact in six decimals. It stands just before the replaced infinity and
    // shows that the values kept their places.
    EXPECT_EQ(bc->table[2].values[23], 1 + 0.25f * 23);
    EXPECT_EQ(static_cast<tree_leaf*>(bc->child)->shade.diffuse.blue, 3);
    EXPECT_EQ(static_cast<tree_leaf*>(bc->child2)->shade.glow_exponent, static_cast<double>(big));
    // Written again, the same text: the limit read back as itself.
    EXPECT_EQ(written(back), text);
    // Replacing an infinity or a NaN while saving raises no alert either.
    EXPECT_TRUE(g_alerts.empty());
    tree_free(back);
    tree_free(t);
}
