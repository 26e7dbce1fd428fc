// Shader files: the header, the node blocks with their links and type data, the tree after them, the
// files that give no graph, the writer and its round trip, the binding of the graph to its tree, and the
// malformed and hostile files.
#include "shading/qsd_file.h"

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/text_scanner.h"
#include "picture_fixture.h"
#include "scene/shader_attach.h"
#include "shading/graph.h"
#include "shading/qsd_old_layout.h"
#include "shading/texture_tree.h"
#include "tree_fixture.h"

namespace {

// Holds two graph and tree pairs: the one a test reads or builds, and the one read back from its
// own save. Being members, they are freed even when an ASSERT ends the test early. A test that
// frees one itself must set the pointer to null or fill it again.
class shader_file_test : public picture_fixture {
protected:
    // Graphs and trees go before the base class frees the textures, which map nodes refer to by
    // index. Whatever a test did not fill is still null here.
    void TearDown() override {
        graph_free(g);
        tree_free(tree);
        graph_free(saved_g);
        tree_free(saved_tree);
        picture_fixture::TearDown();
    }

    // Saves the shader, reads the file back into saved_g and saved_tree and saves those again, which must
    // write the same text; gives the text.
    std::string save_and_read_back() {
        // The first save may change the data, by rounding values, replacing quotes or renumbering
        // ids, so the second text is compared with the first and not with the source file. Call
        // this once in a test, because saved_g and saved_tree are filled without being freed
        // first.
        EXPECT_EQ(qsd_write_file(g, tree, "saved.qsd"), 1);
        const std::string saved = read_file("saved.qsd");
        // A graph that does not fit its tree comes back null, and the save below would then write
        // the tree-only form. Callers therefore check saved_g themselves.
        saved_g = qsd_read_file("saved.qsd", &saved_tree, nullptr);
        EXPECT_EQ(qsd_write_file(saved_g, saved_tree, "again.qsd"), 1);
        EXPECT_EQ(read_file("again.qsd"), saved) << "saved again as it was saved";
        return saved;
    }

    // A tree read from tree lines, its maps resolved as a shader file's are.
    static tree_node* read_tree_lines(const std::string& file, const std::string& lines) {
        write_file(file, lines);
        tree_node* t = nullptr;
        // A failing ASSERT inside the lambda leaves only the lambda. The tree then stays null, and
        // the caller has to check for that.
        EXPECT_TRUE(scan_guarded([&] {
            ASSERT_TRUE(scan_open_file(file.c_str()));
            scan_end_ok = 1;
            // Maps are queued while the tree is read and get their textures afterwards, so the
            // queue is emptied first to keep maps of an earlier read out of it.
            db_map_queue_clear();
            t = db_read_tree();
            db_load_map_textures();
        }));
        return t;
    }

    // A 2 x 2 uncompressed Targa.
    static void write_tile(const std::string& name) {
        // A Targa header has 18 bytes. Byte 2 is the image type, 2 for uncompressed true colour;
        // bytes 12 and 14 are the low bytes of width and height; byte 16 is the bits per pixel.
        // Four pixels of 3 bytes make the 12 bytes that follow.
        std::string s(18, '\0');
        s[2] = 2;
        s[12] = s[14] = 2;
        s[16] = 24;
        s += std::string(12, '\x40');
        write_file(name, s);
    }

    graph* g = nullptr;
    tree_node* tree = nullptr;
    graph* saved_g = nullptr;
    tree_node* saved_tree = nullptr;
};

// A null graph gives an empty vector, so a test can loop over the nodes without first asking
// whether a graph was handed out.
std::vector<graph_node*> nodes_of(const graph* g) {
    std::vector<graph_node*> v;
    for (graph_node* n = g ? g->nodes : nullptr; n; n = n->next) v.push_back(n);
    return v;
}

// A node's input links as (slot, source id) pairs.
std::vector<std::pair<int32_t, int32_t>> links_of(const graph_node* n) {
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const graph_link* l = n->inputs; l; l = l->next_in) v.emplace_back(l->slot, l->source ? l->source->id : -1);
    return v;
}

// The line of a written file that begins with `head`.
std::string line_after(const std::string& text, const std::string& head) {
    // The head is taken where it first occurs, even inside a line, so it must be distinctive; the
    // blanks in heads such as "    13 " are part of the match. On a last line without a line feed,
    // the rest of the text is returned.
    const size_t at = text.find(head);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find('\n', at) - at);
}

// A colour, a table and two tree nodes (a map over a leaf); the leaf takes the colour and the table, and
// one slot of the map is empty.
const char* const layout = R"(!# a test shader
"tiles" "Tiles and joints"
10 20 300 200
22 45 80 80
0.5 1.0 2.0
1
> 3 1 0 1 "joint"
   5 5 40 20
    0
   0 1
   -1 -1
   0.5
   200 180 160
> 4 10 0 0
   5 30 40 20
    0
   0 0
   -1 -1
   0
   0 1
   1 3
   0.1 0.2 0.3
> 7 53 0 0
   60 5 40 20
    3 3 -1 4
   0 0
   -1 -1
   0
> 8 50 0 0
   60 30 40 20
    2 3 4
   1 0
   2 -1
   1
!#
m "tile.tga"  0 0 0  0 1 0  1 0 0  0 0 1  0  100 100  0  0 0  N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  V 0.25   0 0 0  0 0 0  0 0 0  6
     e 100 100 100  0 0 0  0 0 0  0 0 0  6 1
)";

// A slider (1..100) drives the specular exponent (slot 15) of the one leaf.
const char* const minimal = R"(!# test shader
"Plastic" "Red plastic"
100 100 400 300
22 45 120 80
0.000000 1.000000 0.000000
9999
> 1 4 0 2
   10 60 120 16
    0
   0 0
   -1 -1
   6
   1 100
> 2 50 0 0
   200 60 80 40
    19 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 1 -1 -1 -1
   0 0
   -1 -1
   0
!#
e     255  0  0      255  255  255      0  0  0      0  0  0        6.0    1.0  0  0  0        0.0    1.0  0  
)";

// An older file's window, picker and root button, and a printer block of it.
const std::string older_root = "Window : 0,0,300,200\rPICKER POS: 400,0,500,100\r"
                               "OBJET : controle button\ridentificateur: 1\rcontrol name: root\r"
                               "nombre de connexions: 0\rliste de connexion:\r";

// A printer has a value and no inputs, so its connection list is empty. Lines end in a carriage
// return alone, as in older_root, so blocks can be joined by plain concatenation.
std::string older_printer(int id, const char* value) {
    return "OBJET : special printer\ridentificateur: " + std::to_string(id) + "\rvaleur: " + value +
           "\rnombre de connexions: 0\rliste de connexion:\r";
}

// Only the first occurrence is replaced, and a pattern that is not found leaves the text as it
// was. The patterns in the cases must therefore repeat the spacing of the shader text exactly.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

std::string with_line_ends(const std::string& s, const char* end) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += end;
        else out += c;
    }
    return out;
}

} // namespace

TEST_F(shader_file_test, the_current_layout_gives_the_graph_and_collects_the_tree_maps) {
    write_file("tiles.qsd", layout);
    g = qsd_read_file("tiles.qsd", nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "tiles");
    EXPECT_STREQ(g->label, "Tiles and joints");
    EXPECT_STREQ(g->file_name, "tiles.qsd");
    EXPECT_EQ(g->window_rect, (std::array<int32_t, 4>{10, 20, 300, 200}));
    EXPECT_EQ(g->picker_rect, (std::array<int32_t, 4>{22, 45, 80, 80}));
    EXPECT_EQ(g->reals, (std::array<double, 3>{0.5, 1.0, 2.0}));
    EXPECT_EQ(g->shader_type, 1);

    std::vector<graph_node*> nodes = nodes_of(g);
    ASSERT_EQ(nodes.size(), 4u);
    graph_node *colour = nodes[0], *table = nodes[1], *map = nodes[2], *leaf = nodes[3];
    EXPECT_STREQ(colour->name, "joint");
    EXPECT_EQ(colour->data.channels, (std::array<int32_t, 3>{200, 180, 160}));
    EXPECT_EQ(colour->value, 0.5);
    EXPECT_EQ(colour->out_format, 1);
    // What follows a node's value depends on its type. For this table, "0 1" is the range, "1 3"
    // the dimensions and the count, and then come three values.
    EXPECT_EQ(table->data.count, 3);
    EXPECT_EQ(table->table[2], 0.3);
    EXPECT_EQ(leaf->pictures, (std::array<int32_t, 2>{2, -1}));
    // Links keep their slots; an empty slot makes no link.
    ASSERT_NE(map->inputs, nullptr);
    EXPECT_EQ(map->inputs->slot, 0);
    EXPECT_EQ(map->inputs->source, colour);
    ASSERT_NE(map->inputs->next_in, nullptr);
    EXPECT_EQ(map->inputs->next_in->slot, 2);
    EXPECT_EQ(map->inputs->next_in->source, table);
    EXPECT_EQ(leaf->inputs->next_in->source, table);
    // The table's outputs, newest resolved first.
    EXPECT_EQ(table->outputs->owner, leaf);
    EXPECT_EQ(table->outputs->next_out->owner, map);
    // Without a tree asked for, the tree is skipped and its map names collected.
    EXPECT_EQ(shader_map_names.count, 1);
    EXPECT_EQ(shader_map_names.names[0], "tile.tga");
    EXPECT_EQ(map->tree, nullptr);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(shader_file_test, with_a_tree_asked_for_the_tree_is_read_and_bound) {
    // The picture must exist before the shader is read, or the map would get no texture and the
    // check for an index of at least 0 would fail.
    write_tile("tile.tga");
    write_file("tiles.qsd", layout);
    g = qsd_read_file(path("tiles.qsd").c_str(), &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->kind, 'm');
    const auto* m = static_cast<const tree_map*>(tree);
    EXPECT_NE(m->map_flags & MAP_SHADER, 0) << "every map of a shader file is the shader's";
    EXPECT_GE(m->texture, 0);
    EXPECT_EQ(g->nodes->next->next->tree, tree);
    EXPECT_EQ(g->nodes->next->next->next->tree, m->child);
    EXPECT_EQ(tree_from_shader_file, 0);
    EXPECT_EQ(pending_maps.count, 0) << "no queued map points into the tree handed out";
    EXPECT_TRUE(alerts().empty());
}

TEST_F(shader_file_test, the_minimal_shader_binds_its_leaf_to_the_slider_s_node) {
    write_file("plastic.qsd", minimal);
    material m{};
    g = qsd_read_file("plastic.qsd", &tree, &m);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->kind, 'e');
    const std::vector<graph_node*> nodes = nodes_of(g);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->data.minimum, 1);
    EXPECT_EQ(nodes[0]->data.maximum, 100);
    EXPECT_EQ(nodes[0]->value, 6);
    EXPECT_EQ(nodes[1]->tree, tree);
    EXPECT_EQ(links_of(nodes[1]), (std::vector<std::pair<int32_t, int32_t>>{{15, 1}}));
    EXPECT_EQ(static_cast<tree_leaf*>(tree)->shade.spec_exponent, 6);
    // The leaf's in_format is 0, so it takes entry 0 of tab_ass. The slider is no tree-type node
    // and takes no entry even though its in_format is 0 too, so one position is used.
    EXPECT_EQ(tab_ass[0], nodes[1]);
    EXPECT_EQ(tab_ass_pos, 1);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(shader_file_test, files_that_give_no_graph) {
    // The last field tells whether a tree comes out although the graph is null. That holds only
    // for the form whose two !# lines follow each other; a header without nodes gives neither,
    // even with a tree after it.
    const struct {
        const char* text;
        std::vector<int> alerts;
        bool tree;
    } cases[] = {
        {"!# no nodes\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n!#\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n", {}, false},
        {"!# the tree only\n!#\ne 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n", {}, true},
        {"!# nodes without a tree\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1 50 0 0\n 0 0 1 1\n 0\n 0 0\n -1 -1\n 0\n",
         {},
         false},
        // A node of id 1000 is kept but cannot be found; a link to it makes no link.
        {"!# ids\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1000 8 0 0\n 0 0 1 1\n 0\n 0 0\n -1 -1\n 0\n"
         "> 1 50 0 0\n 0 0 1 1\n 1 1000\n 0 0\n -1 -1\n 0\n",
         {46, 46},
         false},
        // A node with a billion slots is no shader file: the read stops with its alert.
        {"!# slots\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1 50 0 0\n 0 0 1 1\n 1000000000 1 2\n", {24}, false},
        {"!# a table longer than any\n\"a\" \"b\"\n0 0 1 1\n0 0 1 1\n0 1 0\n1\n> 1 10 0 0\n 0 0 1 1\n 0\n 0 0\n"
         " -1 -1\n 0\n 0 1\n 1 99999999\n 0.5\n",
         {24},
         false},
        {"an older layout\n", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        alerts().clear();
        write_file("s.qsd", c.text);
        EXPECT_EQ(qsd_read_file("s.qsd", &tree, nullptr), nullptr);
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(tree != nullptr, c.tree);
        tree_free(tree);
        tree = nullptr;
        // The flag must be down after every outcome, including a read stopped by alert 24, so that
        // a later read of an ordinary tree is not taken for a shader's.
        EXPECT_EQ(tree_from_shader_file, 0);
    }
    alerts().clear();
    EXPECT_EQ(qsd_read_file("none.qsd", nullptr, nullptr), nullptr);
    EXPECT_EQ(alerts(), std::vector<int>{10});
}

// ---- Malformed and hostile files

struct hostile_case {
    const char* name;
    std::string text;
    std::vector<int> alerts;
    bool graph; // handed out
    bool tree;  // handed out
};

void PrintTo(const hostile_case& c, std::ostream* o) { *o << c.name; }

class shader_file_hostile : public shader_file_test, public ::testing::WithParamInterface<hostile_case> {};

TEST_P(shader_file_hostile, gives_its_alert_and_spoils_nothing) {
    const hostile_case& c = GetParam();
    write_file("s.qsd", c.text);
    material m{};
    // The material starts with a flag of its own. A tree that is read adds MAT_REFLECTIVE, because
    // its leaf reflects 90 90 90, and a read that gives no tree must leave the flags exactly as
    // they were.
    m.flags = MAT_HAS_FACES;
    g = qsd_read_file("s.qsd", &tree, &m);
    EXPECT_EQ(alerts(), c.alerts);
    EXPECT_EQ(g != nullptr, c.graph);
    EXPECT_EQ(tree != nullptr, c.tree);
    if (!c.tree) EXPECT_EQ(m.flags, MAT_HAS_FACES) << "the material keeps what it had";
    else EXPECT_EQ(m.flags, MAT_HAS_FACES | MAT_REFLECTIVE);
    EXPECT_EQ(tree_from_shader_file, 0);
    EXPECT_EQ(pending_maps.count, 0) << "no queued map outlives its tree";
    // Whatever is bound lies in the tree handed out.
    for (graph_node* n : nodes_of(g))
        if (n->tree) {
            EXPECT_TRUE(tree_contains(tree, n->tree));
        }
}

// Each line opens a turbulence whose child is the next line, so the leaf lies below all the
// levels. A depth of 100 is read and a depth of 300 stops with alert 24. The leaf reflects, so a
// tree that is read marks the material.
std::string deep_tree(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "t 0 0 0 1 1 1 1 1 1 0.5\n";
    return s + "e 1 1 1 0 0 0 90 90 90 0 0 0 6 1\n";
}

// The minimal shader with a reflecting leaf, so that a tree that is read marks the material.
const std::string base = replaced(minimal, "255  255  255      0  0  0", "255  255  255      90  90  90");
// The leaf's format, picture and value lines with the end mark. The slider's value is 6 and a
// range follows it, so this pattern can match only the leaf's block. Changing its first number
// moves the leaf to another in_format.
const std::string leaf_tail = "   0 0\n   -1 -1\n   0\n!#";

// The shader's node blocks with other tree lines.
std::string with_tree(const std::string& text, const std::string& lines) {
    // The first line also begins with !# but goes on with a blank, so the search finds the mark
    // that stands alone. Adding 3 keeps the mark and its line feed.
    return text.substr(0, text.find("!#\n") + 3) + lines;
}

// A split over two leaves, three tree nodes in all. With a_checker in slot 0 and the one leaf node
// in slot 1, the walk reaches the third tree node and finds slot 2 empty, which gives alert 83.
const std::string two_leaves = "c 0 0 0  1 0 0  0 1 0  0 0 1  1 1 1  0 0 0\n"
                               "     e 1 1 1 0 0 0 90 90 90 0 0 0 6 1\n"
                               "     e 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n";
// This takes the place of the end mark and so brings its own. Its in_format is 1, the slot after
// the first leaf's; rewriting that to 0 puts two nodes on one slot.
const std::string second_leaf = "> 3 50 0 0\n   0 0 1 1\n    0\n   1 0\n   -1 -1\n   0\n!#\n";
const std::string a_checker = "> 4 52 0 0\n   0 0 1 1\n    0\n   0 0\n   -1 -1\n   0\n";
// The text starts with the slider's range line, because it replaces that line, and stops just
// before the count of the table's values. Each case appends its own count.
const std::string a_table = "   1 100\n> 9 10 0 0\n 0 0 1 1\n 0\n 0 0\n -1 -1\n 0\n 0 1\n 1 ";

// An id that cannot be looked up gives 46 for the node and 50 for the slider link that then finds
// nothing, while a link to 5000 is dropped as it is read and gives 46 alone. Alert 24 stops the
// read, so neither graph nor tree comes out. Alert 83 comes after the tree was read whole, so only
// the graph is dropped. A file cut inside a block or lacking the second !# line gives nothing,
// without an alert.
INSTANTIATE_TEST_SUITE_P(
    cases, shader_file_hostile,
    ::testing::Values(
        hostile_case{"the_minimal_shader", base, {}, true, true},
        // A node kept but not found by id: the link to it stays unresolved.
        hostile_case{"id_minus_one", replaced(base, "> 1 4", "> -1 4"), {46, 50}, true, true},
        hostile_case{"id_1000", replaced(base, "> 1 4", "> 1000 4"), {46, 50}, true, true},
        hostile_case{"link_5000", replaced(base, "-1 1 -1", "-1 5000 -1"), {46}, true, true},
        hostile_case{"slot_count_2_31", replaced(base, "    19 ", "    2147483647 "), {24}, false, false},
        hostile_case{"slot_count_negative", replaced(base, "    19 ", "    -3 "), {24}, false, false},
        hostile_case{"table_count_minus_5", replaced(base, "   1 100\n", a_table + "-5\n"), {24}, false, false},
        hostile_case{"table_count_10_9", replaced(base, "   1 100\n", a_table + "1000000000\n"), {24}, false, false},
        // A graph that does not fit its tree: the tree is handed out without it.
        hostile_case{"in_format_minus_1", replaced(base, leaf_tail, "   -1 0\n   -1 -1\n   0\n!#"), {83}, false, true},
        hostile_case{"in_format_40", replaced(base, leaf_tail, "   40 0\n   -1 -1\n   0\n!#"), {83}, false, true},
        hostile_case{"two_nodes_on_one_slot", replaced(replaced(base, "!#\n", second_leaf), "   1 0\n", "   0 0\n"),
                     {83}, false, true},
        // One leaf node more than the tree has leaves: it stays unbound.
        hostile_case{"more_leaf_nodes_than_leaves", replaced(base, "!#\n", second_leaf), {}, true, true},
        hostile_case{"more_leaves_than_leaf_nodes",
                     with_tree(replaced(replaced(base, "> 2 50", a_checker + "> 2 50"), leaf_tail,
                                        "   1 0\n   -1 -1\n   0\n!#"),
                               two_leaves),
                     {83}, false, true},
        hostile_case{"cut_inside_a_block", base.substr(0, base.find(leaf_tail) + 8), {}, false, false},
        hostile_case{"a_tree_300_deep", with_tree(base, deep_tree(300)), {24}, false, false},
        // Deep enough to read, but its turbulences have no nodes in the graph.
        hostile_case{"a_tree_100_deep", with_tree(base, deep_tree(100)), {83}, false, true},
        hostile_case{"no_tree_line", replaced(base, "!#\n", ""), {}, false, false},
        hostile_case{"cr_lf", with_line_ends(base, "\r\n"), {}, true, true},
        hostile_case{"cr_only", with_line_ends(base, "\r"), {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Writing

namespace {

// The rectangle is derived from the id, so node 3 gets {3, 6, 40, 20} and nodes mixed up on the
// way through the file would show. The id is not entered in graph_ids.
graph_node* add_node(graph* g, int32_t id, int32_t type, int32_t in_format = 0) {
    graph_node* n = graph_new_node();
    n->id = id;
    n->type = type;
    n->in_format = in_format;
    n->rect = {id, id * 2, 40, 20};
    graph_append_node(g, n);
    return n;
}

// Sets the source pointer directly, since add_node enters no ids to resolve by. The link does not
// join the source's outputs, so use it only for graphs that are written and compared from their
// inputs.
void link(graph_node* owner, graph_node* source, int32_t slot) {
    graph_link* l = graph_new_link();
    l->source_id = source->id;
    l->source = source;
    l->slot = slot;
    l->owner = owner;
    // Walking the address of each pointer makes an empty list no special case. Links keep the
    // order of the calls, so they must be added by rising slot to compare equal with a graph that
    // was read.
    graph_link** end = &owner->inputs;
    while (*end) end = &(*end)->next_in;
    *end = l;
}

graph_node* add_table(graph* g, int32_t id, double minimum, double maximum, int32_t dims,
                      std::initializer_list<double> values) {
    graph_node* n = add_node(g, id, GRAPH_TABLE);
    n->data.minimum = minimum;
    n->data.maximum = maximum;
    n->data.dims = dims;
    n->data.count = static_cast<int32_t>(values.size());
    n->table = static_cast<double*>(mem_alloc(sizeof(double) * values.size()));
    std::copy(values.begin(), values.end(), n->table);
    return n;
}

// Every field the file holds, so that two graphs compare equal exactly when the file keeps them.
std::string describe_graph(const graph* g) {
    // The graph must not be null. The file name is left out, as it differs between a built graph
    // and one read back, and the data after the value is shown only for the types that have some.
    std::string s = std::string(g->name) + "|" + g->label;
    for (int32_t v : g->window_rect) s += " " + std::to_string(v);
    for (int32_t v : g->picker_rect) s += " " + std::to_string(v);
    for (double v : g->reals) describe_num(s, "r", v);
    s += " type " + std::to_string(g->shader_type) + "\n";
    for (const graph_node* n : nodes_of(g)) {
        s += "> " + std::to_string(n->id) + " " + std::to_string(n->type) + " " + std::to_string(n->subtype) + " " +
             std::to_string(n->namekind) + " '" + n->name + "'";
        for (int32_t v : n->rect) s += " " + std::to_string(v);
        s += " links";
        for (auto [slot, id] : links_of(n)) s += " " + std::to_string(slot) + ":" + std::to_string(id);
        s += " fmt " + std::to_string(n->in_format) + " " + std::to_string(n->out_format) + " pic " +
             std::to_string(n->pictures[0]) + " " + std::to_string(n->pictures[1]);
        describe_num(s, "v", n->value);
        const graph_node_data& d = n->data;
        switch (n->type) {
        case 1: for (int32_t c : d.channels) s += " " + std::to_string(c); break;
        case 4: describe_num(s, "min", d.minimum), describe_num(s, "max", d.maximum); break;
        case 5: describe_num(s, "lim", d.limit); break;
        case 7: s += std::string(" '") + d.picture + "'"; break;
        case 9: s += " " + std::to_string(d.angle[0]) + " " + std::to_string(d.angle[1]); break;
        case GRAPH_TABLE:
            describe_num(s, "min", d.minimum), describe_num(s, "max", d.maximum);
            s += " " + std::to_string(d.dims) + " " + std::to_string(d.count) + " at " + std::to_string(d.entry);
            for (int32_t i = 0; i < d.count; ++i) describe_num(s, "", n->table[i]);
            break;
        default: break;
        }
        s += "\n";
    }
    return s;
}

} // namespace

TEST_F(shader_file_test, a_graph_and_its_tree_read_back_as_written) {
    write_tile("tile.tga");
    // The walk binds the split, its second subtree (a turbulence over a leaf), then its first (a map over
    // a leaf).
    tree = read_tree_lines(path("tree.txt"),
                           "c     0 0 0  1 0 0  0 1 0  0 0 1  1 1 1  0 0 0\n"
                           "     m \"tile.tga\" \"" + folder() + "\" 0 K 0 0 0  0 1 0  1 0 0  0 0 1  0  100 100  0  0 0  "
                           "N  N  C 0 0 0 N 0 0 0 N N  Y  N  P  N  90 90 90  0 0 0  0 0 0  0 0 0  6\n"
                           "          e 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n"
                           "     t 0 0 0 1 1 1 1 1 1 0.5\n"
                           "          e 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n");
    ASSERT_NE(tree, nullptr);
    ASSERT_GE(static_cast<tree_map*>(static_cast<tree_checker*>(tree)->child)->texture, 0);

    g = graph_new();
    std::strcpy(g->name, "Stone \"grey\"");
    std::strcpy(g->label, "Stone\nand slate");
    g->window_rect = {10, 20, 300, 200};
    g->picker_rect = {22, 45, 80, 80};
    g->reals = {0.25, 1, -3.5};
    g->shader_type = 2;
    graph_node* colour = add_node(g, 1, 1);
    colour->namekind = 1;
    std::strcpy(colour->name, "joint");
    colour->data.channels = {200, 180, 160};
    colour->value = 0.5;
    colour->out_format = 3;
    graph_node* slider = add_node(g, 2, 4);
    slider->namekind = 2;
    slider->data.minimum = 1;
    slider->data.maximum = 100;
    slider->value = 6;
    graph_node* diode = add_node(g, 3, 5);
    diode->data.limit = 0.125;
    diode->value = 123.456; // written to one decimal
    graph_node* picture = add_node(g, 4, 7);
    std::strcpy(picture->data.picture, "wood \"dark\".tga");
    picture->pictures = {3, 7};
    graph_node* compass = add_node(g, 5, 9);
    compass->data.angle = {45, 45};
    graph_node* table = add_table(g, 6, 0, 2.5, 1, {0.1, 0.0004, 1500.75});
    graph_node* table2 = add_table(g, 7, -1, 1, 2, {-0.5, 0.5});
    graph_node* function = add_node(g, 8, 3);
    function->subtype = 103;
    // From here on the nodes have the types of tree nodes. Their in_format values, 0 to 4 with the
    // leaf added last, are their places in the walk described above.
    graph_node* q_checker = add_node(g, 10, GRAPH_QM4_CHECKER, 0);
    graph_node* q_turb = add_node(g, 11, GRAPH_QM4_TURBULENCE, 1);
    graph_node* q_leaf2 = add_node(g, 12, GRAPH_QM4_LEAF, 2);
    graph_node* q_map = add_node(g, 13, GRAPH_QM4_MAP, 3);
    const struct {
        graph_node *owner, *source;
        int32_t slot;
    } links[] = {{function, colour, 0}, {function, slider, 2}, {q_checker, slider, 3}, {q_checker, diode, 21},
                 {q_turb, slider, 0},   {q_turb, table, 11},   {q_turb, table2, 12},  {q_leaf2, colour, 0},
                 {q_leaf2, slider, 15}, {q_map, compass, 42}};
    // The highest slot in use decides how many are written for a tree-type node: the split's link
    // in slot 21 makes 22 slots, and the map's link in slot 42 makes 43.
    for (const auto& l : links) link(l.owner, l.source, l.slot);
    add_node(g, 14, GRAPH_QM4_LEAF, 4);

    ASSERT_EQ(qsd_write_file(g, tree, path("stone.qsd").c_str()), 1);
    const std::string text = read_file(path("stone.qsd"));
    EXPECT_EQ(text.substr(0, 3), "!# ");
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line feeds only";
    // Double quotes enclose the names in the file, so those inside a name become single ones, and
    // a line end becomes a blank to keep both names on one line.
    EXPECT_EQ(line_after(text, "\"Stone"), "\"Stone 'grey'\" \"Stone and slate\"");
    EXPECT_EQ(line_after(text, "0.250000"), "0.250000 1.000000 -3.500000");
    // A turbulence with two table inputs has 13 slots; an ordinary node writes only its links.
    EXPECT_EQ(line_after(text, "    13 "), "    13 2 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 6 7");
    // The function's links are in slots 0 and 2, but only the count and the two source ids are
    // written, so the gap at slot 1 is lost.
    EXPECT_EQ(line_after(text, "    2 1 2"), "    2 1 2");
    EXPECT_NE(line_after(text, "    22 -1 -1 -1 2 -1"), "");
    EXPECT_EQ(line_after(text, "    43 "), "    43" + [] {
        std::string s;
        for (int i = 0; i < 42; ++i) s += " -1";
        return s + " 5";
    }());
    EXPECT_EQ(line_after(text, "   123."), "   123.5");
    // The number of decimals depends on the size of the value: 0.1 gets three, 0.0004 gets six so
    // that it does not vanish, and 1500.75 is rounded to a whole 1501.
    EXPECT_EQ(line_after(text, "   0.100"), "   0.100 0.000400 1501");
    EXPECT_NE(text.find("\n!#\nc     "), std::string::npos);

    tree_node* back = nullptr;
    graph* read = qsd_read_file(path("stone.qsd").c_str(), &back, nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(describe(back), describe(tree));

    // What the file keeps: quotes and line ends in names changed, values to the shown precision, and the
    // ordinary node's links packed into slots 0 and 1.
    std::strcpy(g->name, "Stone 'grey'");
    std::strcpy(g->label, "Stone and slate");
    std::strcpy(picture->data.picture, "wood 'dark'.tga");
    diode->value = 123.5;
    table->table[2] = 1501;
    function->inputs->next_in->slot = 1;
    // describe_graph shows a table's entry, and the tables read back have 0 there.
    for (graph_node* n : nodes_of(g)) n->data.entry = 0;
    EXPECT_EQ(describe_graph(read), describe_graph(g));

    // The tree-type nodes are bound in walk order.
    const std::vector<graph_node*> nodes = nodes_of(read);
    const tree_node* bound[] = {back, static_cast<tree_checker*>(back)->child2,
                                static_cast<tree_turbulent*>(static_cast<tree_checker*>(back)->child2)->child,
                                static_cast<tree_checker*>(back)->child,
                                static_cast<tree_map*>(static_cast<tree_checker*>(back)->child)->child};
    // The first eight nodes are ordinary ones and are bound to nothing, so the five tree-type
    // nodes start at index 8.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(nodes[size_t(8 + i)]->tree, bound[i]) << i;
    graph_free(read);
    tree_free(back);
}

TEST_F(shader_file_test, without_a_graph_the_file_reads_back_as_the_tree_only_form) {
    tree = read_tree_lines("tree.txt", "t 0 0 0 1 1 1 1 1 1 0.5\n     e 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n");
    ASSERT_EQ(qsd_write_file(nullptr, tree, "only.qsd"), 1);
    const std::string text = read_file("only.qsd");
    EXPECT_EQ(text.substr(0, 3), "!# ");
    // With no graph there are no header or node lines: the second mark follows the first line at
    // once, and the tree starts right after it.
    EXPECT_EQ(text.substr(text.find('\n') + 1, 4), "!#\nt");
    tree_node* back = nullptr;
    EXPECT_EQ(qsd_read_file("only.qsd", &back, nullptr), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(describe(back), describe(tree));
    tree_free(back);
    // With neither a graph nor a tree there is nothing to save. The result is 0, yet no file
    // appears and no alert is given.
    EXPECT_EQ(qsd_write_file(nullptr, nullptr, "none.qsd"), 0);
    EXPECT_FALSE(exists("none.qsd"));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(shader_file_test, a_map_whose_picture_is_refused_saves_and_reads_back_with_its_graph) {
    write_file("refused.qsd", replaced(layout, "\"tile.tga\"", "\"../tile.tga\""));
    g = qsd_read_file("refused.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(tree->kind, 'm');
    EXPECT_EQ(static_cast<const tree_map*>(tree)->texture, -1);
    const std::string saved = save_and_read_back();
    // The name is kept as it was given although no texture came of it, with an empty folder and
    // index -1. Were the map left out instead, the walk would meet a leaf where slot 0 holds a map
    // node, and the graph would be refused.
    EXPECT_EQ(line_after(saved, "m ").rfind("m     \"../tile.tga\" \"\" -1   K ", 0), 0u) << saved;
    EXPECT_NE(saved_g, nullptr) << "the graph still fits its tree";
    ASSERT_NE(saved_tree, nullptr);
    EXPECT_EQ(saved_tree->kind, 'm');
    EXPECT_EQ(alerts(), (std::vector<int>{14, 14})) << "once for each read";
}

TEST_F(shader_file_test, a_failed_save_leaves_the_old_shader_whole) {
    write_file("plastic.qsd", minimal);
    g = qsd_read_file("plastic.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(qsd_write_file(g, tree, "saved.qsd"), 1);
    const std::string old = read_file("saved.qsd");
    // The change makes the new text differ from the old, so a failed save that wrote over the file
    // would be noticed.
    std::strcpy(g->label, "Changed");
    for (fio_op op : {fio_op::open, fio_op::write, fio_op::flush, fio_op::sync, fio_op::close, fio_op::rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        alerts().clear();
        // Each round makes one step of the save fail, from opening to the final rename. Whichever
        // it is, there is one alert 21, the old file keeps its bytes and no temporary file stays
        // behind.
        fio_fail(op);
        EXPECT_EQ(qsd_write_file(g, tree, "saved.qsd"), 0);
        fio_clear_faults();
        EXPECT_EQ(alerts(), std::vector<int>{21});
        EXPECT_EQ(read_file("saved.qsd"), old);
        DIR* d = opendir(".");
        while (dirent* e = readdir(d)) EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos) << e->d_name;
        closedir(d);
    }
    // A name of another letter case is the same file.
    ASSERT_EQ(qsd_write_file(g, tree, "SAVED.QSD"), 1);
    EXPECT_FALSE(exists("SAVED.QSD"));
    EXPECT_NE(read_file("saved.qsd").find("\"Changed\""), std::string::npos);
}

// ---- Association

TEST_F(shader_file_test, association_binds_in_walk_order_and_refuses_a_graph_that_does_not_fit) {
    write_file("t.txt", "c 0 0 0  1 0 0  0 1 0  0 0 1  1 1 1  0 0 0\n"
                        "     e 1 1 1 0 0 0 0 0 0 0 0 0 6 1\n"
                        "     t 0 0 0 1 1 1 1 1 1 0.5\n"
                        "          e 2 2 2 0 0 0 0 0 0 0 0 0 6 1\n");
    ASSERT_TRUE(scan_guarded([&] {
        ASSERT_TRUE(scan_open_file("t.txt"));
        scan_end_ok = 1;
        tree = db_read_tree();
    }));
    ASSERT_NE(tree, nullptr);
    auto* c = static_cast<tree_checker*>(tree);
    auto* t = static_cast<tree_turbulent*>(c->child2);
    g = graph_new();
    const int32_t types[] = {GRAPH_QM4_CHECKER, GRAPH_QM4_TURBULENCE, GRAPH_QM4_LEAF, GRAPH_QM4_LEAF};
    std::vector<graph_node*> nodes;
    // Node i gets slot i, and types lists the kinds in walk order: the split, the turbulence, the
    // leaf below it, then the split's first leaf. The order in the tree text is different, as the
    // first subtree stands first there.
    for (int32_t i = 0; i < 4; ++i) nodes.push_back(add_node(g, i + 1, types[i], i));
    // The split, then its second subtree, then its first.
    EXPECT_EQ(qsd_associate(g, tree), 1);
    EXPECT_EQ(nodes[0]->tree, tree);
    EXPECT_EQ(nodes[1]->tree, t);
    EXPECT_EQ(nodes[2]->tree, t->child);
    EXPECT_EQ(nodes[3]->tree, c->child);
    EXPECT_EQ(tab_ass_pos, 4);

    // A user's map above the shader's tree is passed over.
    auto* user = static_cast<tree_map*>(tree_new_node('m'));
    user->child = tree;
    EXPECT_EQ(qsd_associate(g, user), 1);
    EXPECT_EQ(nodes[0]->tree, tree);
    EXPECT_EQ(nodes[3]->tree, c->child);
    // The map is detached before it is freed, because freeing it would take the tree below it
    // along, and the fixture still frees that tree.
    user->child = nullptr;
    tree_free(user);

    // A slot used twice, slots beyond the table, and a kind the tree does not have there: nothing stays bound.
    for (int32_t slot : {0, 40, -1}) {
        // Slot 0 already belongs to the split, while 40 and -1 lie outside the table. The nodes
        // were bound by the calls above, so a refusal has to clear old bindings and not merely add
        // none.
        nodes[3]->in_format = slot;
        EXPECT_EQ(qsd_associate(g, tree), 0) << slot;
        for (graph_node* n : nodes) EXPECT_EQ(n->tree, nullptr);
    }
    // The slot is put back first, so that the only misfit left is the type: slot 1 now holds a
    // leaf node where the walk meets the turbulence.
    nodes[3]->in_format = 3;
    nodes[1]->type = GRAPH_QM4_LEAF;
    EXPECT_EQ(qsd_associate(g, tree), 0);
    for (graph_node* n : nodes) EXPECT_EQ(n->tree, nullptr);
    // With no graph or no tree there is nothing to bind, which counts as success, unlike a graph
    // that does not fit.
    EXPECT_EQ(qsd_associate(nullptr, tree), 1);
    EXPECT_EQ(qsd_associate(g, nullptr), 1);
}

// ---- The older layout

TEST_F(shader_file_test, an_older_file_reaches_a_compiled_bound_tree_and_saves_in_the_current_layout) {
    write_file("veined.qsd", read_file(std::string(QUILVAR_SOURCE_DIR) + "/tests/shading/old_layout/veined_tiles.qsd"));
    g = qsd_read_file("veined.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(alerts().empty());
    std::vector<const graph_node*> bound;
    for (graph_node* n : nodes_of(g))
        if (n->type >= GRAPH_QM4_LEAF && n->type <= GRAPH_QM4_MAP) {
            ASSERT_NE(n->tree, nullptr) << n->id;
            EXPECT_TRUE(tree_contains(tree, n->tree)) << n->id;
            bound.push_back(n);
        }
    ASSERT_EQ(bound.size(), 4u);

    // Saved, it reads back in the current layout, bound the same way, and saves again as it was saved.
    ASSERT_EQ(qsd_write_file(g, tree, "veined2.qsd"), 1);
    // The first character tells the layouts apart here: a file in the current one begins with !#,
    // so the save has converted the shader.
    EXPECT_EQ(read_file("veined2.qsd")[0], '!');
    tree_node* back = nullptr;
    graph* read = qsd_read_file("veined2.qsd", &back, nullptr);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(back, nullptr);
    std::vector<const graph_node*> read_nodes;
    for (graph_node* n : nodes_of(read))
        if (n->type >= GRAPH_QM4_LEAF && n->type <= GRAPH_QM4_MAP) read_nodes.push_back(n);
    ASSERT_EQ(read_nodes.size(), bound.size());
    for (size_t i = 0; i < bound.size(); ++i) {
        EXPECT_EQ(read_nodes[i]->id, bound[i]->id);
        ASSERT_NE(read_nodes[i]->tree, nullptr);
        EXPECT_TRUE(tree_contains(back, read_nodes[i]->tree));
        EXPECT_EQ(read_nodes[i]->tree->kind, bound[i]->tree->kind) << bound[i]->id;
    }
    ASSERT_EQ(qsd_write_file(read, back, "veined3.qsd"), 1);
    EXPECT_EQ(read_file("veined3.qsd"), read_file("veined2.qsd"));
    EXPECT_TRUE(alerts().empty());
    graph_free(read);
    tree_free(back);

    // Without a tree asked for, the graph is kept as read.
    graph_free(g);
    g = qsd_read_file("veined.qsd", nullptr, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(qsd_old_root, nullptr) << "nothing of the older reader outlives the read";
}

TEST_F(shader_file_test, an_older_file_with_a_node_its_tree_does_not_reach_saves_and_reads_back_bound) {
    std::string text = read_file(std::string(QUILVAR_SOURCE_DIR) + "/tests/shading/old_layout/veined_tiles.qsd");
    // Nineteen connections are what a leaf has, and all of these lead to node 20. None leads to
    // the root or a tree-type node as a leaf's last one does elsewhere, so the tree never reaches
    // node 40.
    text += "OBJET : qm4 leaf\rrectangle: 250,210,330,240\ridentificateur: 40\rnombre de connexions: 19\r"
            "liste de connexion:";
    for (int i = 0; i < 19; ++i) text += " 20";
    write_file("stray.qsd", text + "\r");
    g = qsd_read_file("stray.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(tree, nullptr);
    int32_t bound = 0;
    graph_node* stray = nullptr;
    for (graph_node* n : nodes_of(g)) {
        if (n->id == 40) stray = n;
        else if (n->tree) ++bound;
    }
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->tree, nullptr);
    // The bound nodes fill slots 0 to bound - 1. The stray node takes the next one, as a shared
    // slot would make the read after the save refuse the graph. The walk ends before that slot, so
    // the node stays unbound.
    EXPECT_EQ(stray->in_format, bound) << "numbered after the bound nodes";

    ASSERT_EQ(qsd_write_file(g, tree, "stray2.qsd"), 1);
    tree_node* back = nullptr;
    graph* read = qsd_read_file("stray2.qsd", &back, nullptr);
    EXPECT_NE(read, nullptr) << "the graph still fits its tree";
    EXPECT_NE(back, nullptr);
    EXPECT_TRUE(alerts().empty());
    graph_free(read);
    tree_free(back);
}

TEST_F(shader_file_test, an_older_file_whose_turbulence_feeds_nothing_saves_and_reads_back_with_its_graph) {
    // The first ten connections of the turbulence are its values, from printer 3, and the eleventh
    // leads to the root button, id 1. No node names the turbulence as its own parent, so nothing
    // is there to become its child.
    write_file("lone.qsd", older_root + older_printer(3, "0.5") +
                           "OBJET : qm4 turbulence\ridentificateur: 2\r"
                           "nombre de connexions: 11\rliste de connexion: 3 3 3 3 3 3 3 3 3 3 1\r");
    g = qsd_read_file("lone.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(tree->kind, 't');
    EXPECT_EQ(alerts(), std::vector<int>{52});
    // The missing child is filled with a leaf and reported by alert 52, so the tree can be saved
    // with a complete turbulence.
    const tree_node* hole = static_cast<const tree_turbulent*>(tree)->child;
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->kind, 'e');

    save_and_read_back();
    ASSERT_NE(saved_g, nullptr) << "the graph still fits its tree";
    ASSERT_NE(saved_tree, nullptr);
    EXPECT_EQ(describe(saved_tree), describe(tree));
    const graph_node* leaf_node = nullptr;
    for (const graph_node* n : nodes_of(saved_g))
        if (n->type == GRAPH_QM4_LEAF) leaf_node = n;
    ASSERT_NE(leaf_node, nullptr);
    // The filled-in leaf must have a node in the graph as well. Otherwise the walk would meet a
    // leaf without a slot on the way back, and the graph would be lost.
    EXPECT_EQ(leaf_node->tree, static_cast<const tree_turbulent*>(saved_tree)->child);
    EXPECT_EQ(alerts(), std::vector<int>{52}) << "nothing more on the way back";
}

TEST_F(shader_file_test, an_older_file_with_a_map_saves_and_reads_back_with_its_graph) {
    std::string text = older_root + older_printer(3, "0.5") +
                       "OBJET : special picture\ridentificateur: 5\rnombre de connexions: 0\rliste de connexion:\r"
                       "OBJET : qm4 magicmap\ridentificateur: 4\rnombre de connexions: 43\rliste de connexion:";
    // The map has 43 connections: 41 from printer 3, then the root in slot 41 and the picture node
    // 5 in slot 42. The leaf has 19, and its last one, slot 18, names the map, which puts the leaf
    // below it.
    for (int i = 0; i < 41; ++i) text += " 3";
    text += " 1 5\rOBJET : qm4 leaf\ridentificateur: 2\rnombre de connexions: 19\rliste de connexion:";
    for (int i = 0; i < 18; ++i) text += " 3";
    write_file("mapped.qsd", text + " 4\r");
    g = qsd_read_file("mapped.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(tree->kind, 'm');
    EXPECT_EQ(static_cast<const tree_map*>(tree)->texture, -1) << "no picture until one is assigned";
    EXPECT_TRUE(alerts().empty());

    const std::string saved = save_and_read_back();
    EXPECT_EQ(line_after(saved, "m ").rfind("m     \"\" \"\" -1   K ", 0), 0u) << saved;
    ASSERT_NE(saved_g, nullptr) << "the graph still fits its tree";
    ASSERT_EQ(saved_tree->kind, 'm');
    EXPECT_EQ(static_cast<const tree_map*>(saved_tree)->texture, -1);
    // The older read gave no alert, so this one comes from reading the saved file, where the map
    // stands with an empty picture name.
    EXPECT_EQ(alerts(), std::vector<int>{14}) << "the map has no picture";
}

TEST_F(shader_file_test, nodes_of_one_id_save_as_nodes_of_their_own_and_keep_their_links) {
    // Two printers of id 3: the links read to the later one, which the older reader puts first.
    std::string text = older_root + older_printer(3, "0.25") + older_printer(3, "0.75") +
                       "OBJET : qm4 leaf\ridentificateur: 2\rnombre de connexions: 19\rliste de connexion:";
    for (int i = 0; i < 18; ++i) text += " 3";
    write_file("twins.qsd", text + " 1\r");
    g = qsd_read_file("twins.qsd", &tree, nullptr);
    ASSERT_NE(g, nullptr);
    // Collects the value of each printer that feeds a leaf. The leaf's nineteenth link, to the
    // root, is no printer and is left out, so 18 values are expected.
    auto leaf_sources = [](const graph* of) {
        std::vector<double> v;
        for (const graph_node* n : nodes_of(of))
            if (n->type == GRAPH_QM4_LEAF)
                for (const graph_link* l = n->inputs; l; l = l->next_in)
                    if (l->source && l->source->type == GRAPH_PRINTER) v.push_back(l->source->value);
        return v;
    };
    EXPECT_EQ(leaf_sources(g), std::vector<double>(18, 0.75));

    const std::string saved = save_and_read_back();
    // The second number is the printer type. One twin keeps id 3; the ids in use are 1, 2 and 3,
    // so the other is written as 4, and the leaf's links must be written with the id given to the
    // printer they point to.
    EXPECT_NE(saved.find("> 3 2 0 0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("> 4 2 0 0"), std::string::npos) << "the next id past every one in use: " << saved;
    ASSERT_NE(saved_g, nullptr);
    EXPECT_EQ(leaf_sources(saved_g), std::vector<double>(18, 0.75)) << "linked to the same printer";
    EXPECT_TRUE(alerts().empty());
}
