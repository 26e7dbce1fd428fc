// The older shader-file layout: keyword-and-colon blocks with CR line ends and 8-bit names, the faults of
// a block with their alerts and lines, and the linker that tidies the graph afterwards.
#include "shading/qsd_old_layout.h"

#include <algorithm>

#include "core/strings.h"
#include "core/text_scanner.h"
#include "graph_fixture.h"
#include "images/image_file.h"
#include "images/named_images.h"
#include "shading/qsd_file.h"
#include "shading/texture_tree.h"

namespace {

// Written by hand with LF for reading here; the files get the older editor's CR.
std::string cr(std::string text) {
    // The text comes in by value, so the caller's literal stays as it is. One character replaces
    // one character, so line numbers counted in the literal also hold for the file.
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

// Each id brings its own leading space, so the result can follow the colon of the list line or
// another list directly: id 3 twice gives " 3 3", and a count of 0 gives an empty string.
std::string repeat_ids(int id, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + std::to_string(id);
    return s;
}

class qsd_old_layout_test : public graph_fixture {
protected:
    // The reader alone, as the shader-file reader runs it.
    graph* read_only(const std::string& text) {
        // The file name is fixed, so each call writes over the file of the call before. The graph
        // belongs to the caller, which keeps it in g or frees it.
        write_file("old.qsd", cr(text));
        graph* made = graph_new();
        // ASSERT_TRUE leaves only the lambda, because it needs a function that returns void. After
        // a failed open the graph made above is therefore still returned, and the caller can free
        // it.
        EXPECT_TRUE(scan_guarded([&] {
            ASSERT_TRUE(scan_open_file("old.qsd"));
            scan_end_ok = 1;
            qsd_read_old_layout(made);
        }));
        return made;
    }

    // The alerts that begin with number n, with their details. The space in the prefix keeps 4
    // from matching "42 bogus 11", and the second comparison takes an alert that has no details,
    // such as "45".
    static std::vector<std::string> said_of(int n) {
        std::vector<std::string> out;
        for (const std::string& s : said())
            if (s.rfind(std::to_string(n) + " ", 0) == 0 || s == std::to_string(n)) out.push_back(s);
        return out;
    }
};

// Lines 1 and 2, then three blocks from line 3 on.
const char* const three_blocks = R"(Window : 20,40,420,340
PICKER POS: 10,50,110,100
OBJET : controle button
rectangle: 5,136,60,156
identificateur: 1
control name: root
nombre de connexions: 0
liste de connexion:
OBJET : special printer
rectangle: 70,140,120,160
identificateur: 2
valeur: 0.5
nombre de connexions: 0
liste de connexion:
OBJET : special constante
rectangle: 70,100,120,120
identificateur: 3
valeur:
nombre de connexions: 0
liste de connexion:
)";

// Traces the three blocks through the reader. The file gives rectangles as left, top, right,
// bottom, while the graph holds left, top, width, height.
TEST_F(qsd_old_layout_test, blocks_come_in_reverse_order_and_tops_below_the_picker_move_down) {
    g = read_only(three_blocks);
    EXPECT_TRUE(said().empty()) << said().front();
    // The width is 420 - 20 = 400. The height gets 30 on top of the difference: 340 - 40 + 30 =
    // 330.
    EXPECT_EQ(g->window_rect, (std::array<int32_t, 4>{20, 40, 400, 330}));
    // The top comes out 20 less than in the file, 30 for 50, while the size is the plain
    // difference: 110 - 10 and 100 - 50.
    EXPECT_EQ(g->picker_rect, (std::array<int32_t, 4>{10, 30, 100, 50}));
    // The limit is built on the picker's top as the file gives it. With the moved top of 30 it
    // would be 82, and node 3 at 100 would be shifted as well.
    EXPECT_EQ(qsd_old.picker_limit, 50 + 50 + 2);
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(qsd_old_root, node(1));
    // 136 lies within 1 of 136 and moves by 38, 140 by 30; 100 is above the limit.
    EXPECT_EQ(node(1)->rect, (std::array<int32_t, 4>{5, 174, 55, 20}));
    EXPECT_EQ(node(2)->rect[1], 170);
    EXPECT_EQ(node(3)->rect[1], 100);
    EXPECT_EQ(node(2)->value, 0.5);
    EXPECT_EQ(node(3)->value, 0.5) << "a value without a number repeats the previous printer's";
    EXPECT_EQ(graph_max_id, 3);
}

TEST_F(qsd_old_layout_test, property_values_by_block) {
    // The order of the blocks matters: printer 5 has an empty value and takes the 6 that scrollbar
    // 4 left behind. A hex escape inside a name runs on over following hex digits, so it must be
    // followed by some other character, like the t here.
    g = read_only("Window : 0,0,300,200\n"
                  "PICKER POS: 400,0,500,100\n"
                  "OBJET : controle scrollbar\n"
                  "rectangle: 10,150,110,166\n"
                  "identificateur: 4\n"
                  "control min: 1\ncontrol max: 100\ncontrol current: 6\ncontrol step: 1\n"
                  "control name: d\x8etourage\n"
                  "nombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : special printer\nidentificateur: 5\nvaleur:\n"
                  "nombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : qm4 checker\nidentificateur: 6\ngeometry: 129\ncontrol name: Rugosit\x8e\n"
                  "nombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : qm4 checker\nidentificateur: 7\ngeometry: 2\ncontrol name: grain of wood\n"
                  "nombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : special picker\nidentificateur: 8\nred: 65535\ngreen: 256\nblue: 255\n"
                  "input format: 1\noutput format: 1\nnombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : special table\nidentificateur: 10\ncontrol min: -1\ncontrol max: 1\nn_dim: 2\n"
                  "spline: 1\ntaille: 3 0.25 -0.5\n1.5\nnombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : fonction sin\nidentificateur: 12\ntext: Sine\n"
                  "nombre de connexions: 1\nliste de connexion: 10\n"
                  "OBJET : special picture\nidentificateur: 13\nfilename:   back drop.tga\nvrefnum: 3\n"
                  "nombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : special boussole\nidentificateur: 14\nangle: 45.5\norig: 1,2\n"
                  "nombre de connexions: 0\nliste de connexion:\n"
                  "OBJET : controle radio\nidentificateur: 15\ncontrol name: root\n"
                  "nombre de connexions: 0\nliste de connexion:\n");
    // Alert 42 is for an unknown word or type and 44 for a property that the block's type does not
    // have. Together the two checks show that each property is accepted in the block where it
    // stands here.
    EXPECT_EQ(said_of(42), std::vector<std::string>{});
    EXPECT_EQ(said_of(44), std::vector<std::string>{});
    EXPECT_EQ(qsd_old.picker_limit, 9999) << "a picker beside the window moves no node";
    const graph_node* scroll = node(4);
    EXPECT_EQ(scroll->rect[1], 150);
    EXPECT_EQ(scroll->data.minimum, 1.0);
    EXPECT_EQ(scroll->data.maximum, 100.0);
    EXPECT_EQ(scroll->value, 6.0);
    EXPECT_EQ(scroll->namekind, 9);
    EXPECT_EQ(node(5)->value, 6.0) << "a slider's value is remembered as a printer's";
    // 129 is 128 + 1: the subtype keeps the 1 and the value becomes 0. The plain 2 of node 7 gives
    // subtype 2 and value 1.
    EXPECT_EQ(node(6)->subtype, 1);
    EXPECT_EQ(node(6)->value, 0.0);
    EXPECT_EQ(node(6)->namekind, 4);
    EXPECT_EQ(node(7)->subtype, 2);
    EXPECT_EQ(node(7)->value, 1.0);
    // A name that matches none of the known ones gets this kind and keeps its text, spaces
    // included. The names of nodes 4 and 6 are recognised and become the numbers 9 and 4.
    EXPECT_EQ(node(7)->namekind, GRAPH_NAME_OWN);
    EXPECT_STREQ(node(7)->name, "grain of wood");
    // The 16-bit channels keep their high byte, without rounding: 65535 / 256 gives 255, 256 / 256
    // gives 1 and 255 / 256 gives 0.
    EXPECT_EQ(node(8)->data.channels, (std::array<int32_t, 3>{255, 1, 0}));
    EXPECT_EQ(node(8)->in_format, 1);
    EXPECT_EQ(node(8)->out_format, 1);
    const graph_node* table = node(10);
    EXPECT_EQ(table->data.dims, 2);
    EXPECT_EQ(table->data.minimum, -1.0);
    // An assertion, because the three entries are read right after it. The third entry stands on a
    // line of its own in the file, so the values may run over a line end.
    ASSERT_EQ(table->data.count, 3);
    EXPECT_EQ(table->table[0], 0.25);
    EXPECT_EQ(table->table[1], -0.5);
    EXPECT_EQ(table->table[2], 1.5);
    EXPECT_EQ(node(12)->subtype, GRAPH_FN_SIN);
    EXPECT_STREQ(node(12)->name, "Sine");
    EXPECT_EQ(input_sources(node(12)), (std::vector<int32_t>{-1})) << "read, not resolved yet";
    EXPECT_EQ(node(12)->inputs->source_id, 10);
    // The use is counted when the link is read, before the link has a source node.
    EXPECT_EQ(graph_ids[10].uses, 1);
    // The blanks before the file name are dropped, the one inside it stays.
    EXPECT_STREQ(node(13)->data.picture, "back drop.tga");
    EXPECT_EQ(node(14)->value, 45.5);
    EXPECT_EQ(qsd_old_root, node(15));
}

TEST_F(qsd_old_layout_test, faults_of_a_block_give_their_alerts_with_the_lines_of_the_scanner) {
    // The numbers in the trailing comments are the ones the alerts must report. A line added or
    // removed here shifts the later ones, and the expected list below has to follow.
    g = read_only("Window : 0,0,300,200\n"             // 1
                  "PICKER POS: 400,0,500,100\n"        // 2
                  "OBJET : controle button\n"          // 3
                  "identificateur: 1\n"                // 4
                  "control name: root\n"               // 5
                  "nombre de connexions: 0\n"          // 6
                  "liste de connexion:\n"              // 7
                  "OBJET : special printer\n"          // 8
                  "identificateur: 2\n"                // 9
                  "geometry: 3\n"                      // 10: not a printer's
                  "bogus: 7\n"                         // 11: no such word
                  "nombre de connexions: 0\n"          // 12
                  "identificateur: 9\n"                // 13: the list is missing
                  "OBJET : special teapot\n"           // 14: no such type
                  "identificateur: 11\n"               // 15
                  "nombre de connexions: 0\n"          // 16
                  "liste de connexion:\n"              // 17
                  "OBJET : special printer\n"          // 18
                  "identificateur: 3\n"                // 19: a block without its link count
                  "OBJET : controle checkbox\n"        // 20
                  "identificateur: 4\n"                // 21
                  "control name: Root\n"               // 22: a second root
                  "identificateur: 1200\n"             // 23
                  "identificateur: -4\n"               // 24
                  "nombre de connexions: 0\n"          // 25
                  "liste de connexion:\n");            // 26
    EXPECT_EQ(said(), (std::vector<std::string>{"44 geometry 10", "42 bogus 11", "43 13", "42 special teapot 14",
                                                "43 20", "45", "46 1200", "46 -4"}));
    // Newest block first. The checkbox block sets its id three times and the last one, -4, stands
    // in spite of its alert. The teapot block has id 0 because its identifier line was passed
    // over.
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{-4, 3, 0, 2, 1}));
    EXPECT_EQ(g->nodes->next->next->type, -1) << "an unknown block keeps its node, its properties passed over";
    EXPECT_EQ(qsd_old_root, node(1));
    // The line found in place of the list is consumed by the fault and not applied, so the printer
    // keeps id 2.
    EXPECT_EQ(node(9), nullptr);
    EXPECT_EQ(node(3)->type, GRAPH_PRINTER) << "the block after one without its count is read";
}

TEST_F(qsd_old_layout_test, a_file_without_a_root_or_without_blocks) {
    // There is a block but no control named root, which gives alert 47. Without any block, as in
    // the two texts below, a missing root is not reported.
    graph_free(read_only("Window : 0,0,10,10\nPICKER POS: 0,0,1,1\nOBJET : special printer\nidentificateur: 1\n"
                         "nombre de connexions: 0\nliste de connexion:\n"));
    EXPECT_EQ(said(), std::vector<std::string>{"47"});
    said().clear();
    for (const char* text : {"Window : 0,0,10,10\nPICKER POS: 0,0,1,1\n", "an older layout\n"}) {
        graph* made = read_only(text);
        EXPECT_EQ(made->nodes, nullptr);
        graph_free(made);
    }
    EXPECT_TRUE(said().empty());
}

// Only the number of links matters here. The list names the node's own id over and over, which
// does no harm because the reader alone does not resolve links.
TEST_F(qsd_old_layout_test, link_counts_against_the_expectations_of_each_type) {
    const struct {
        const char* type;
        int32_t links;
        bool alert;
    } cases[] = {
        {"fonction +", 2, false},      {"fonction +", 5, false},      {"fonction +", 0, true},
        {"fonction -", 1, false},      {"fonction *", 3, false},      {"fonction /", 2, false},
        {"fonction /", 1, true},       {"fonction pow", 3, true},     {"fonction mod", 2, false},
        {"fonction sin", 1, false},    {"fonction sin", 0, false},    {"fonction sin", 2, true},
        {"fonction cos", 0, false},    {"fonction abs", 1, false},    {"fonction abs", 0, true},
        {"qm4 leaf", 19, false},       {"qm4 leaf", 18, true},        {"qm4 turbulence", 11, false},
        {"qm4 turbulence", 12, true},  {"qm4 checker", 22, false},    {"qm4 checker", 21, true},
        {"qm4 magicmap", 43, false},   {"qm4 magicmap", 19, true},    {"special printer", 7, false},
        {"special argument", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.links));
        said().clear();
        graph* made = read_only(std::string("Window : 0,0,10,10\nPICKER POS: 0,0,1,1\nOBJET : ") + c.type +
                                "\nidentificateur: 1\nnombre de connexions: " + std::to_string(c.links) +
                                "\nliste de connexion:" + repeat_ids(1, c.links) + "\n");
        EXPECT_EQ(said_of(60), c.alert ? std::vector<std::string>{"60 " + std::to_string(c.links) + " 5"}
                                       : std::vector<std::string>{});
        // The alert does not cut the list: a wrong number of links is still read in full.
        EXPECT_EQ(graph_input_count(made->nodes), c.links);
        graph_free(made);
    }
}

// Files that are no honest shader: each gives its alert, nothing ends the program, and nothing of the graph
// outlives the read.
struct hostile_case {
    // Also serves as the name of the generated test, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    std::vector<int> alerts; // expected among those shown
};

// The test library finds this by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

std::string old_head() { return "Window : 0,0,300,200\nPICKER POS: 400,0,500,100\n"; }

// The links are text rather than a number, so a case can give a count that does not fit its list,
// or no proper list. The extra properties go before the count and must bring their own line end.
std::string old_block(const std::string& type, int id, const std::string& links, const std::string& extra = "") {
    return "OBJET : " + type + "\nidentificateur: " + std::to_string(id) + "\n" + extra +
           "nombre de connexions: " + links + "\n";
}

std::string root_block() { return old_block("controle button", 1, "0\nliste de connexion:", "control name: root\n"); }

// A turbulence: its ten printer arguments, then the given inputs.
std::string turbulence(int id, std::initializer_list<int> after) {
    // The file must also hold a printer with id 3 for these links. For example, inputs 1 and 5
    // give a count of 12 and a list of ten 3s followed by 1 and 5.
    std::string ids = repeat_ids(3, 10);
    for (int a : after) ids += " " + std::to_string(a);
    return old_block("qm4 turbulence", id, std::to_string(10 + after.size()) + "\nliste de connexion:" + ids);
}

// A case works by what contradicts what: 19 links are announced and three follow before the file
// ends, or a table claims a billion entries and gives one. In the first case 15 + 4 ids match the
// count of 19, so just the ids -1, 1000 and 5000 give their three alerts. In the last, argument 6
// has two inputs, so it is not bypassed as a single argument and the ring remains.
std::vector<hostile_case> hostile_cases() {
    const std::string printer = old_block("special printer", 3, "0\nliste de connexion:", "valeur: 0.5\n");
    return {
        {"ids_outside_the_table",
         old_head() + root_block() + printer +
             old_block("qm4 leaf", 2, "19\nliste de connexion:" + repeat_ids(3, 15) + " -1 1000 5000 1"),
         {46, 46, 46}},
        {"a_negative_table_size",
         old_head() + old_block("special table", 4, "0\nliste de connexion:", "taille: -5 1 2\n"),
         {24, 47}},
        {"a_table_size_of_a_billion",
         old_head() + old_block("special table", 4, "0\nliste de connexion:", "taille: 1000000000\n0.5\n"),
         {24, 47}},
        {"a_link_count_of_the_largest_int",
         old_head() + root_block() + old_block("qm4 leaf", 2, "2147483647\nliste de connexion: 1 1 1"),
         {24}},
        {"a_file_cut_inside_a_block",
         old_head() + root_block() + printer + "OBJET : qm4 leaf\nidentificateur: 2\nnombre de connexions: 19\n"
                                               "liste de connexion: 3 3 3",
         {52}},
        {"a_link_cycle",
         old_head() + root_block() + printer + turbulence(4, {1, 5}) + turbulence(5, {4}),
         {64}},
        {"a_ring_of_arguments",
         old_head() + root_block() + printer + turbulence(4, {1}) +
             old_block("special argument", 6, "2\nliste de connexion: 4 7") +
             old_block("special argument", 7, "1\nliste de connexion: 6"),
         {64}},
    };
}

// The parameter interface is used because the fixture already derives from the library's test
// class; TestWithParam would bring in that base a second time.
class qsd_old_hostile_test : public qsd_old_layout_test, public ::testing::WithParamInterface<hostile_case> {};

TEST_P(qsd_old_hostile_test, gives_its_alert_and_keeps_nothing) {
    const hostile_case& c = GetParam();
    write_file("hostile.qsd", cr(c.text));
    tree_node* tree = nullptr;
    // An empty result means that the read came back by itself instead of ending the program.
    EXPECT_EQ(run_to_end([&] { g = qsd_read_file("hostile.qsd", &tree, nullptr); }), std::nullopt);
    for (int n : c.alerts) {
        SCOPED_TRACE(::testing::PrintToString(said()));
        // A number listed several times in the case must have been shown at least that often, so
        // three 46s need three alerts. Further alerts are allowed: the turbulence with 12 links in
        // the cycle case also exceeds its link count.
        EXPECT_GE(std::count(alerts().begin(), alerts().end(), n), std::count(c.alerts.begin(), c.alerts.end(), n))
            << n;
    }
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(tree, nullptr);
    // Both pools must be back at zero: a refused graph has to return the nodes and links made
    // before the fault was met.
    EXPECT_EQ(graph_node_pool.taken, 0);
    EXPECT_EQ(graph_link_pool.taken, 0);
    // Without a tree asked for the graph is handed out whole and freed whole.
    alerts().clear();
    EXPECT_EQ(run_to_end([&] { g = qsd_read_file("hostile.qsd", nullptr, nullptr); }), std::nullopt);
    graph_free(g);
    g = nullptr;
    EXPECT_EQ(graph_node_pool.taken, 0);
    EXPECT_EQ(graph_link_pool.taken, 0);
}

INSTANTIATE_TEST_SUITE_P(files, qsd_old_hostile_test, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The linker

TEST_F(qsd_old_layout_test, the_noise_table_is_wired_into_each_turbulence_and_the_noise_node_goes) {
    // Turbulence 7 has three inputs, 8 has twelve: the table goes after the third and after the tenth.
    g = build({{1, GRAPH_PRINTER, {}},
               {5, GRAPH_TABLE, {}},
               {6, GRAPH_NOISE, {5}},
               {7, GRAPH_QM4_TURBULENCE, {1, 1, 1}},
               {8, GRAPH_QM4_TURBULENCE, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}});
    // The linker works from these fields of the reader's state, so a graph built by hand has to
    // fill them before the call. The count must agree with the entries set.
    qsd_old.noise = node(6);
    qsd_old.turbulence[0] = node(7);
    qsd_old.turbulence[1] = node(8);
    qsd_old.turbulence_count = 2;
    EXPECT_EQ(qsd_link_old_graph(g), 1);
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(node(6), nullptr);
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{1, 5, 7, 8}));
    EXPECT_EQ(input_sources(node(7)), (std::vector<int32_t>{1, 1, 1, 5}));
    EXPECT_EQ(input_sources(node(8)), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 1, 1}));
    std::vector<int32_t> slots;
    for (const graph_link* l = node(5)->outputs; l; l = l->next_out) slots.push_back(l->owner->id * 100 + l->slot);
    // Each number is the owner's id times 100 plus the slot: 810 is node 8 at slot 10, 703 is node
    // 7 at slot 3. The newest wire comes first, and the link of the removed noise node is gone.
    EXPECT_EQ(slots, (std::vector<int32_t>{810, 703}));
    // Three uses for two remaining outputs: the count is not the length of the output list, and
    // removing the noise node does not take its use back.
    EXPECT_EQ(graph_ids[5].uses, 3);
}

TEST_F(qsd_old_layout_test, auxiliary_functions_go_and_single_arguments_are_bypassed) {
    g = build({{1, GRAPH_PRINTER, {}},
               {2, GRAPH_ARGUMENT, {1}},      // one in, one out: bypassed
               {3, GRAPH_ARGUMENT, {1}},      // two outputs: stays
               {4, GRAPH_ARGUMENT, {9}},      // its source is missing: stays
               {5, GRAPH_AUX_FUNCTION, {1, 9}},
               {6, GRAPH_ARGUMENT, {7}},      // a ring of two
               {7, GRAPH_ARGUMENT, {6}},
               {10, GRAPH_QM4_LEAF, {2, 3, 4}},
               {11, GRAPH_QM4_LEAF, {3, 5}}});
    EXPECT_EQ(run_to_end([&] { EXPECT_EQ(qsd_link_old_graph(g), 1); }), std::nullopt);
    EXPECT_EQ(list_faults(g), "");
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{1, 3, 4, 7, 10, 11}));
    EXPECT_EQ(input_sources(node(10)), (std::vector<int32_t>{1, 3, 4}));
    // The bypass rewrites the stored id along with the pointer, so the link no longer names the
    // removed node 2.
    EXPECT_EQ(node(10)->inputs->source_id, 1);
    // A link to an auxiliary function is dropped with the function, not led on to the function's
    // own inputs.
    EXPECT_EQ(input_sources(node(11)), (std::vector<int32_t>{3}));
    EXPECT_EQ(input_sources(node(7)), (std::vector<int32_t>{7})) << "what is left of the ring feeds itself";
    // One alert is for argument 4 and one for function 5. The function's missing source is
    // reported although the function itself goes, so the links are resolved before it is removed.
    EXPECT_EQ(said(), (std::vector<std::string>{"50 9", "50 9"}));
}

TEST_F(qsd_old_layout_test, a_checker_without_a_table_at_slot_18_turns_its_last_links) {
    // These 18 links fill slots 0 to 17, so the next one inserted lands at slot 18. There the
    // first checker has turbulence 20 and the second has table 21.
    std::vector<int32_t> inputs(18, 1);
    inputs.insert(inputs.end(), {20, 21, 22, 23});
    std::vector<int32_t> with_tables(18, 1);
    with_tables.insert(with_tables.end(), {21, 22, 23, 20});
    // Nodes 30 and 31 also take input from node 20, one before and one after checker 10. They give
    // its link neighbours in the output list, so that a change of place would show.
    g = build({{1, GRAPH_PRINTER, {}},
               {20, GRAPH_QM4_TURBULENCE, {}},
               {21, GRAPH_TABLE, {}},
               {22, GRAPH_TABLE, {}},
               {23, GRAPH_TABLE, {}},
               {30, GRAPH_QM4_LEAF, {20}},
               {10, GRAPH_QM4_CHECKER, inputs},
               {31, GRAPH_QM4_LEAF, {20}},
               {11, GRAPH_QM4_CHECKER, with_tables}});
    qsd_link_old_graph(g);
    EXPECT_EQ(list_faults(g), "");
    std::vector<int32_t> turned(18, 1);
    turned.insert(turned.end(), {21, 22, 23, 20});
    // The four links from slot 18 on turn by one place: 20, 21, 22, 23 becomes 21, 22, 23, 20.
    EXPECT_EQ(input_sources(node(10)), turned);
    EXPECT_EQ(input_sources(node(11)), turned) << "a table at slot 18 stays";
    int32_t last_id = 0;
    for (const graph_link* l = node(10)->inputs; l; l = l->next_in) last_id = l->source_id;
    EXPECT_EQ(last_id, 20);
    // Table 21 feeds both checkers, and both links must say slot 18; the one of checker 10 was at
    // slot 19 before the turn.
    EXPECT_EQ(node(21)->outputs->slot, 18);
    EXPECT_EQ(node(21)->outputs->next_out->slot, 18);
    // The parent's outputs keep their order.
    EXPECT_EQ(output_owners(node(20)), (std::vector<int32_t>{11, 31, 10, 30}));
}

// A 2 x 1 uncompressed Targa picture.
void write_targa(const std::string& name) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 2;
    t[14] = 1;
    t[16] = 24;
    // Two pixels of 24 bits make 6 bytes after the 18-byte header. The length is passed so that it
    // does not depend on a terminator.
    t += std::string("\x10\x20\x30\x40\x50\x60", 6);
    write_file(name, t);
}

TEST_F(qsd_old_layout_test, pictures_give_the_shader_type_or_the_graph_picture) {
    img_init();
    write_targa("back.tga");
    // No file of this name is written, so node 6 can get its picture only from the registry.
    imgreg_add("known.tga", "elsewhere.tga", 0, 0, 0);
    g = build({{1, GRAPH_PICTURE, {}},
               {2, GRAPH_PICTURE, {}},
               {3, GRAPH_PICTURE, {}},
               {4, GRAPH_PICTURE, {}},
               {5, GRAPH_PICTURE, {}},
               {6, GRAPH_PICTURE, {}}});
    g->window_rect = {0, 0, 300, 230};
    const struct {
        const char* name;
        std::array<int32_t, 4> rect;
    } pictures[] = {
        {"  3dtype2", {0, 0, 10, 10}},       // a shader type
        {"back.tga", {0, 0, 40, 40}},        // too small for the window: not loaded
        {"../back.tga", {0, 0, 300, 230}},   // no plain name
        {"missing.tga", {0, 0, 296, 234}},   // fills the window but is not there
        {"back.tga", {2, 2, 303, 227}},      // fills the window within 4
        {"known.tga", {0, 0, 1, 1}},         // registered already
    };
    // The order of the rows matters. A registered picture is taken at any size, so the small
    // back.tga must be looked at before the large one loads and registers the same name.
    for (int32_t i = 0; i < 6; ++i) {
        text_copy(node(i + 1)->data.picture, pictures[i].name, graph_name_size);
        node(i + 1)->rect = pictures[i].rect;
    }
    qsd_link_old_graph(g);
    EXPECT_EQ(g->shader_type, 11);
    // Nodes whose picture or shader type was taken leave the graph. The small, the path-like and
    // the missing picture stay, and only the missing one gives an alert.
    EXPECT_EQ(ids_of(g), (std::vector<int32_t>{2, 3, 4}));
    ASSERT_NE(g->picture, nullptr);
    EXPECT_STREQ(g->picture->name, "known.tga") << "the last picture taken wins";
    simage* back = imgreg_find("back.tga");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 2);
    EXPECT_EQ(imgreg_find("missing.tga"), nullptr);
    EXPECT_EQ(said(), std::vector<std::string>{"14 missing.tga"});
    // The registry is shared state outside the graph, so the test empties it before it ends.
    imgreg_release_all();
}

} // namespace
