/*
 * Turns the older text layout into graph nodes and links, then reshapes that graph in a second
 * pass. qsd_read_old_layout takes the window and picker rectangles, then makes one node per block;
 * for each property the reader chosen by the node's type is asked first and the common reader
 * second. While reading, links know their sources by id only, so qsd_link_old_graph has to run
 * after the last block, when it can resolve them and rewire, bypass or remove nodes. Both passes
 * share qsd_old, whose noise and turbulence pointers belong to the graph read last, so the second
 * pass must get that same graph.
 */
#include "shading/qsd_old_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/folders.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "images/named_images.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"

// Several spellings, French and English, lead to one code. The rows hold the words without the
// colon that property_word leaves at the end of what it reads.
const keyword_row qsd_old_properties[] = {
    {QSD_RECT, "rectangle"},
    {QSD_RECT, "destrect"},
    {QSD_VALUE, "valeur"},
    {QSD_VALUE, "value"},
    {QSD_FILENAME, "filename"},
    {QSD_VREFNUM, "vrefnum"},
    {QSD_ID, "identificateur"},
    {QSD_LINK_COUNT, "nombre de connexions"},
    {QSD_LINK_LIST, "liste de connexion"},
    {QSD_MIN, "control min"},
    {QSD_MIN, "miny"},
    {QSD_MAX, "control max"},
    {QSD_MAX, "maxy"},
    {QSD_CURRENT, "control current"},
    {QSD_STEP, "control step"},
    {QSD_NAME, "control name"},
    {QSD_NAME, "nom"},
    {QSD_SMOOTH, "smooth"},
    {QSD_GEOMETRY, "geometry"},
    {QSD_SAVE_PARAM, "save param"},
    {QSD_IN_FORMAT, "input format"},
    {QSD_OUT_FORMAT, "output format"},
    {QSD_SPLINE, "spline"},
    {QSD_FRAGMENTATION, "fragmentation"},
    {QSD_BACK_COLOUR, "couleur de fond"},
    {QSD_WAVE_COLOUR, "couleur de l'onde"},
    {QSD_DIMS, "n_dim"},
    {QSD_SIZE, "taille"},
    {QSD_RED, "red"},
    {QSD_GREEN, "green"},
    {QSD_BLUE, "blue"},
    {QSD_ORIG, "orig"},
    {QSD_LASTPOS, "lastpos"},
    {QSD_ANGLE, "angle"},
    {QSD_LIMIT, "limit"},
    {QSD_USER_FUNC, "user func"},
    {QSD_TEXT, "text"},
    {-1, nullptr},
};

// Looked up with the name of a picture block, not with a property: a hit in take_pictures becomes
// the graph's shader_type and the picture node goes away.
const keyword_row qsd_old_shader_types[] = {
    {1, "surfacetype"}, {10, "transparenttype3"}, {2, "transparenttype"}, {9, "3dtabletype2"}, {3, "3dtabletype"},
    {8, "3dtyperelief2"}, {7, "3dtyperelief"}, {11, "3dtype2"}, {4, "3dtype"}, {5, "motiftype"}, {19, "motif2"},
    {6, "3dech"}, {17, "3dtypeturbulence"}, {18, "3dtableturbulence"}, {14, "fond grilles2"}, {20, "fond grilles3"},
    {15, "fond grilles4"}, {13, "4saisonstype"}, {12, "fond_gris"}, {16, "typescope"}, {98, "invisibletype"},
    {-1, nullptr},
};

// The first button, checkbox or radio block that bears the root name. The node belongs to the
// graph; this is only a pointer to it.
graph_node* qsd_old_root = nullptr;
qsd_old_state qsd_old;

namespace {

constexpr int alert_unknown_word = 42;
constexpr int alert_no_link_list = 43;
constexpr int alert_misplaced = 44;
constexpr int alert_second_root = 45;
constexpr int alert_node_id = 46;
constexpr int alert_no_root = 47;
constexpr int alert_link_count = 60;

// Longer words are cut to 255 characters and a terminator; the readers still consume the rest of
// the text, so the scanner's position does not depend on this size.
constexpr int32_t word_size = 256;
// Ends in a colon because property_word stops right after one, which lets a plain strcmp recognise
// a heading met among the properties.
constexpr const char* block_heading = "OBJET :";

// Set when a block ended because the next block's heading was read in place of a property.
bool heading_read = false;

// Rectangle sums are made in 64 bits and clamped here, since coordinates from a file may lie near
// the int32 limits, where a 32-bit sum would overflow.
int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }
bool starts_int(int c) { return is_digit(c) || c == '-'; }
bool starts_real(int c) { return is_digit(c) || c == '-' || c == '.'; }

// Values are read from their property's own line only: a value left out never takes the next line's.
int32_t line_int() { return starts_int(scan_skip_space_in_line()) ? scan_int() : 0; }

// Leaves *v untouched when the line has no number, so that a caller can tell a missing value from
// a written 0.
bool line_real(double* v) {
    if (!starts_real(scan_skip_space_in_line())) return false;
    *v = scan_real();
    return true;
}

double line_real() {
    double v = 0.0;
    line_real(&v);
    return v;
}

// Integers separated by one character each, as "20,40,420,340".
void line_ints(std::span<int32_t> out) {
    for (size_t i = 0; i < out.size(); ++i) {
        if (i > 0) {
            const int c = scan_getc();
            if (c == -1 || is_line_end(c)) {
                // Putting the line end back makes the remaining elements meet it too: "20,40" read
                // into four numbers gives 20, 40, 0, 0 and leaves the next line alone.
                scan_ungetc(c);
                out[i] = 0;
                continue;
            }
        }
        out[i] = line_int();
    }
}

// left, top, right, bottom as left, top, width, height.
std::array<int32_t, 4> line_rect() {
    std::array<int32_t, 4> v{};
    line_ints(v);
    // "20,40,420,340" becomes 20, 40, 400, 300.
    return {v[0], v[1], saturate(int64_t{v[2]} - v[0]), saturate(int64_t{v[3]} - v[1])};
}

// The rest of the line after blanks, without control characters and quotes; the line end stays unread
// so that messages name this line.
void rest_of_line(std::span<char> buf) {
    scan_skip_space_in_line();
    size_t n = 0;
    for (;;) {
        const int c = scan_getc();
        if (c == -1) break;
        if (is_line_end(c)) {
            scan_ungetc(c);
            break;
        }
        if (c < 32 || c == '"') continue;
        // Text beyond the buffer is dropped but still read, and one place stays free for the
        // terminator.
        if (n + 1 < buf.size()) buf[n++] = static_cast<char>(c);
    }
    if (!buf.empty()) buf[n] = 0;
}

// A property name up to and including its colon, or up to the line end, which stays unread. False at the
// end of input.
bool property_word(std::span<char> buf) {
    // Steps over the line end that the previous property left unread; without this the next word
    // would come out empty.
    if (scan_peek_nonblank() == -1) return false;
    size_t n = 0;
    for (;;) {
        const int c = scan_getc();
        if (c == -1) break;
        if (is_line_end(c)) {
            scan_ungetc(c);
            break;
        }
        // The colon is stored before the test for it below, so a complete name ends in ':' and the
        // scanner stands at the value.
        if (c >= 32 && n + 1 < buf.size()) buf[n++] = static_cast<char>(c);
        if (c == ':') break;
    }
    buf[n] = 0;
    return true;
}

// The word as messages show it, without its colon and trailing blanks.
const char* shown(char* word) {
    // Shortens the buffer in place, "valeur  :" becoming "valeur", so a word must be looked up
    // before it is shown.
    size_t n = std::strlen(word);
    if (n > 0 && word[n - 1] == ':') --n;
    while (n > 0 && word[n - 1] == ' ') --n;
    word[n] = 0;
    return word;
}

// Shows a numbered alert; the reading goes on.
template <class... A>
void show(int n, const A&... args) {
    err_format(n, args...);
    err_alert(0);
}

// Only shows the alert and does not leave the reading, so a caller has to return by itself before
// it uses the bad count.
void malformed_block() { show(alert_file_malformed, qsd_path, scan_line); }

graph_link* last_input(graph_node* node) {
    graph_link* l = node->inputs;
    while (l && l->next_in) l = l->next_in;
    return l;
}

// The number of links a block's type expects, or -1 for none; some function codes take other counts.
int32_t expected_links(const graph_node* node) {
    // A subtype outside the range from GRAPH_FN_ADD to GRAPH_FN_ABS gives -1, which count_allowed
    // takes as no expectation.
    switch (node->type) {
    case GRAPH_FUNCTION:
        if (node->subtype == GRAPH_FN_SIN || node->subtype == GRAPH_FN_COS || node->subtype == GRAPH_FN_ABS) return 1;
        return node->subtype >= GRAPH_FN_ADD && node->subtype <= GRAPH_FN_ABS ? 2 : -1;
    case GRAPH_QM4_LEAF: return 19;
    case GRAPH_QM4_TURBULENCE: return 11;
    case GRAPH_QM4_CHECKER: return 22;
    case GRAPH_QM4_MAP: return 43;
    default: return -1;
    }
}

// Sine and cosine may also stand without a link, and multiply, add and subtract may take one or
// more: 5 links into a multiply pass, 2 into an absolute value do not.
bool count_allowed(const graph_node* node, int32_t n) {
    const int32_t expected = expected_links(node);
    if (expected < 0 || n == expected) return true;
    if (node->type != GRAPH_FUNCTION) return false;
    const int32_t f = node->subtype;
    if ((f == GRAPH_FN_COS || f == GRAPH_FN_SIN) && n == 0) return true;
    return (f == GRAPH_FN_MUL || f == GRAPH_FN_ADD || f == GRAPH_FN_SUB) && n > 0;
}

void read_link_list(graph_node* node, int32_t n) {
    graph_link* last = last_input(node);
    // k is the slot and advances even when an entry makes no link, so later entries keep their
    // places: "5,-1,7" fills slots 0 and 2 and gives an alert for the -1.
    for (int32_t k = 0; k < n; ++k) {
        // A list shorter than its count makes only the links it holds.
        if (!starts_int(scan_peek_nonblank())) break;
        const int32_t id = scan_int();
        // The comma is optional and looked for on the same line only, while the next number may
        // stand on a following line.
        if (scan_skip_space_in_line() == ',') scan_getc();
        graph_id_entry* e = graph_id_at(id);
        if (!e) {
            show(alert_node_id, id);
            continue;
        }
        // Counted at once, although the source's block may come later in the file and its node is
        // not needed yet.
        ++e->uses;
        last = graph_add_input(node, last, id, k);
    }
}

void read_links(graph_node* node) {
    const int32_t n = line_int();
    // A count out of range leaves the list unread. The block ends here all the same, and the
    // search for the next heading passes over the list.
    if (n < 0 || n > qsd_old_links_max) {
        malformed_block();
        return;
    }
    // A wrong count is only reported; the links are still read as the file gives them.
    if (!count_allowed(node, n)) {
        show(alert_link_count, n, scan_line);
    }
    char word[word_size];
    if (!property_word(word)) {
        show(alert_no_link_list, scan_line);
        return;
    }
    // The heading has now been consumed. The flag tells the block loop to go on from here, as a
    // search for a further heading would lose this block.
    if (std::strcmp(word, block_heading) == 0) heading_read = true;
    // Uses the silent lookup, so that a wrong word gives the one alert about the missing list and
    // not a second one for an unknown word.
    if (heading_read || keyword_lookup(word, qsd_old_properties) != QSD_LINK_LIST) {
        show(alert_no_link_list, scan_line);
        // After a heading the rest of the line names the next block's type, so it must not be
        // skipped.
        if (!heading_read) scan_skip_line();
        return;
    }
    read_link_list(node, n);
}

// For properties that are known but have no use here: the reader still answers true, which keeps
// them from being reported as misplaced.
void skip_value() { scan_skip_line(); }

// A printer's value, or the one the previous printer read when the line holds no number.
double remembered_value() {
    // Printers, constants and the current value of scrollbars share this one memory, so a value
    // left out may come from a block of another of these types.
    double v;
    if (line_real(&v)) {
        qsd_old.last_value = v;
        return v;
    }
    skip_value();
    return qsd_old.last_value;
}

void read_table_values(graph_node* node) {
    const int32_t n = line_int();
    if (n < 0 || n > qsd_old_table_max) {
        malformed_block();
        return;
    }
    // A block may give its size twice; the later table replaces the earlier one.
    mem_free(node->table);
    // A count of 0 still allocates one element.
    node->table = static_cast<double*>(mem_alloc(sizeof(double) * static_cast<size_t>(n > 0 ? n : 1)));
    node->data.count = n;
    // Cleared first, so that a list shorter than its count ends in zeros: a count of 4 with three
    // values 1 2 3 gives 1, 2, 3, 0.
    for (int32_t i = 0; i < n; ++i) node->table[i] = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        // The values end where the numbers do, at the latest at the end of input.
        if (!starts_real(scan_peek_nonblank())) break;
        node->table[i] = scan_real();
    }
}

using property_reader = bool (*)(graph_node*, int);

// Types that take only the common properties and a text.
bool plain_block(int32_t type) {
    switch (type) {
    case GRAPH_AUX_FUNCTION:
    case GRAPH_ARGUMENT:
    case GRAPH_NOISE:
    case GRAPH_COMMENT:
    case GRAPH_QM4_ROTATE:
    case GRAPH_QM4_SCALE:
    case GRAPH_QM4_LEAF:
    case GRAPH_QM4_TURBULENCE:
    case GRAPH_QM4_MAP: return true;
    default: return false;
    }
}

bool read_plain(graph_node* node, int code) {
    if (code != QSD_TEXT) return false;
    qsd_old_read_name(node);
    return true;
}

// Null stands for a type without a reader, also for the negative code of an unknown word; the
// block loop then reads none of its properties.
property_reader reader_of(int32_t type) {
    switch (type) {
    case GRAPH_PICKER: return qsd_old_read_picker;
    case GRAPH_PRINTER:
    case GRAPH_CONSTANT: return qsd_old_read_printer;
    case GRAPH_FUNCTION: return qsd_old_read_function;
    case GRAPH_SCROLLBAR: return qsd_old_read_scrollbar;
    case GRAPH_DIODE: return qsd_old_read_diode;
    case GRAPH_BUTTON:
    case GRAPH_CHECKBOX:
    case GRAPH_RADIO: return qsd_old_read_button;
    case GRAPH_PICTURE: return qsd_old_read_picture;
    case GRAPH_COMPASS: return qsd_old_read_compass;
    case GRAPH_TABLE: return qsd_old_read_table;
    case GRAPH_QM4_CHECKER: return qsd_old_read_checker;
    default: return plain_block(type) ? read_plain : nullptr;
    }
}

// Property lines up to the link count, which ends the block.
void read_block(graph_node* node, property_reader own) {
    char word[word_size];
    // The end of input also ends a block, without an alert for the missing link count.
    while (property_word(word)) {
        if (std::strcmp(word, block_heading) == 0) {
            // A block without its link count: the next one begins here.
            heading_read = true;
            show(alert_no_link_list, scan_line);
            return;
        }
        const int code = qsd_old_lookup(word, qsd_old_properties);
        if (code < 0) {
            scan_skip_line();
            continue;
        }
        // The type's own reader must come first: a button's name may mark the root and a picture's
        // name is its image, both of which the common reader would store as an ordinary name.
        if (!own(node, code) && !qsd_old_read_common(node, code)) {
            show(alert_misplaced, shown(word), scan_line);
            scan_skip_line();
            continue;
        }
        if (code == QSD_LINK_COUNT || heading_read) return;
    }
}

bool near(int32_t a, int32_t b, int32_t within) { return std::llabs(int64_t{a} - b) <= within; }

// Each link moves to the source of the link after it, the last to the first one's; every source's output
// list then holds, in place of its old link, the link that now comes from it, so that both lists stay
// consistent and keep their order.
void rotate_sources(std::span<graph_link* const> links) {
    // Sources A, B, C of three links become B, C, A. In B's output list the second link therefore
    // gives its place to the first, which is what the index i + m - 1 modulo m finds.
    const size_t m = links.size();
    auto index_of = [&](const graph_link* l) -> size_t {
        for (size_t i = 0; i < m; ++i)
            if (links[i] == l) return i;
        return m;
    };
    // Each source is listed once, even when it feeds several of the links; links without a source
    // have no output list to mend.
    std::vector<graph_node*> sources;
    for (graph_link* l : links)
        if (l->source && std::find(sources.begin(), sources.end(), l->source) == sources.end())
            sources.push_back(l->source);
    // The new lists must be complete before anything is changed, because they are gathered along
    // the old next_out chains.
    std::vector<std::vector<graph_link*>> lists(sources.size());
    for (size_t s = 0; s < sources.size(); ++s) {
        for (graph_link* l = sources[s]->outputs; l; l = l->next_out) {
            const size_t i = index_of(l);
            lists[s].push_back(i < m ? links[(i + m - 1) % m] : l);
        }
    }
    graph_node* first = links[0]->source;
    const int32_t first_id = links[0]->source_id;
    for (size_t i = 0; i + 1 < m; ++i) {
        links[i]->source = links[i + 1]->source;
        links[i]->source_id = links[i + 1]->source_id;
    }
    links[m - 1]->source = first;
    links[m - 1]->source_id = first_id;
    // A link that has received an empty source appears in no list below, so its old successor has
    // to be cleared here.
    for (graph_link* l : links) l->next_out = nullptr;
    for (size_t s = 0; s < sources.size(); ++s) {
        graph_link** p = &sources[s]->outputs;
        for (graph_link* l : lists[s]) {
            *p = l;
            p = &l->next_out;
        }
        *p = nullptr;
    }
}

void wire_noise_table(graph* g) {
    graph_node* noise = qsd_old.noise;
    // Without turbulences the noise node stays in the graph.
    if (!noise || qsd_old.turbulence_count == 0) return;
    graph_node* table = noise->inputs ? noise->inputs->source : nullptr;
    if (!table || table->type != GRAPH_TABLE) return;
    for (int32_t t = 0; t < qsd_old.turbulence_count; ++t) {
        graph_node* turb = qsd_old.turbulence[t];
        // j serves both as the new link's slot and as the number of links it is placed behind:
        // with 11 inputs and no lower cap it follows them in slot 11.
        int32_t j = graph_input_count(turb);
        if (j > qsd_old_turbulence_max) j = qsd_old_turbulence_max;
        graph_link* l = graph_new_link();
        l->source = table;
        l->source_id = table->id;
        l->owner = turb;
        l->slot = j;
        graph_link** p = &turb->inputs;
        for (int32_t k = 0; k < j; ++k) p = &(*p)->next_in;
        l->next_in = *p;
        *p = l;
        // A link made by hand needs what reading and resolving give the others: the use count of
        // its source id and a place in the source's output list.
        if (graph_id_entry* e = graph_id_at(table->id)) ++e->uses;
        graph_push_output(l);
    }
    // Removed only now, since the table was found through the noise node's input; the shared
    // pointer is cleared with it so that it does not dangle.
    graph_remove_node(g, noise);
    qsd_old.noise = nullptr;
}

void remove_aux_functions(graph* g) {
    for (graph_node *n = g->nodes, *next; n; n = next) {
        // Taken before the removal, after which n can no longer be followed.
        next = n->next;
        if (n->type == GRAPH_AUX_FUNCTION) graph_remove_node(g, n);
    }
}

void bypass_arguments(graph* g) {
    for (graph_node *n = g->nodes, *next; n; n = next) {
        next = n->next;
        // Only an argument with one link on either side can be replaced by a direct link: A to
        // argument to B becomes A to B. Chains shrink one by one, as each step leaves a complete
        // link for the next argument.
        if (n->type != GRAPH_ARGUMENT || graph_input_count(n) != 1 || graph_output_count(n) != 1) continue;
        graph_link* in = n->inputs;
        graph_link* out = n->outputs;
        graph_node* source = in->source;
        // Without a source there is nothing to pass on; a node that feeds itself stays as it is.
        if (!source || source == n || out->owner == n) continue;
        graph_unlink_link(in);
        // Detaches the outgoing link, which lives on with its owner and slot, so that removing n
        // does not take it along.
        n->outputs = nullptr;
        out->source = source;
        out->source_id = source->id;
        graph_push_output(out);
        graph_remove_node(g, n);
    }
}

void rotate_checker_tables(graph* g) {
    std::vector<graph_link*> links;
    for (graph_node* n = g->nodes; n; n = n->next) {
        if (n->type != GRAPH_QM4_CHECKER) continue;
        graph_link* l = n->inputs;
        while (l && l->slot != 18) l = l->next_in;
        // A table in slot 18 means the order is already right. Otherwise the links from there on
        // move round by one: sources A, T1, T2, T3 in slots 18 to 21 become T1, T2, T3, A.
        if (!l || (l->source && l->source->type == GRAPH_TABLE)) continue;
        links.clear();
        for (; l; l = l->next_in) links.push_back(l);
        if (links.size() > 1) rotate_sources(links);
    }
}

void take_pictures(graph* g) {
    for (graph_node *n = g->nodes, *next; n; n = next) {
        next = n->next;
        if (n->type != GRAPH_PICTURE) continue;
        const char* name = n->data.picture;
        while (*name == ' ' || *name == '\t') ++name;
        // A picture node has three possible ends: its name is a shader type, it becomes the
        // graph's picture, or it stays as a node.
        const int type = keyword_lookup(name, qsd_old_shader_types);
        if (type >= 0) {
            g->shader_type = type;
            graph_remove_node(g, n);
            continue;
        }
        simage* image = imgreg_find(name);
        // The window height already includes the 30 added on reading. For a window written as
        // 0,0,400,300 the picture must be 396 to 404 wide and 326 to 334 high.
        const bool fills_window = near(n->rect[2], g->window_rect[2], 4) && near(n->rect[3], g->window_rect[3], 4);
        // An image already registered is taken at any size; a file is loaded only for a
        // window-sized picture whose name passes the plain-name check.
        if (!image && fills_window && file_is_plain_name(name)) {
            image = imgreg_add(name, name, 0, 0, 1);
            if (!imgreg_load(image)) {
                // The entry was added just above for this load, so a failed load has to release it
                // again.
                imgreg_release(image);
                image = nullptr;
            }
        }
        if (image) {
            g->picture = image;
            graph_remove_node(g, n);
        }
    }
}

} // namespace

// Forgets the node pointers without freeing the nodes, which belong to their graph.
void qsd_old_reset() {
    qsd_old_root = nullptr;
    qsd_old = qsd_old_state{};
    heading_read = false;
}

int qsd_old_lookup(const char* word, const keyword_row* table) {
    const int code = keyword_lookup(word, table);
    if (code < 0) {
        // Works on a copy because shown shortens its argument, while the caller's word is const.
        // The negative code is still returned for the caller to act on.
        char w[word_size];
        text_copy(w, word, word_size);
        show(alert_unknown_word, shown(w), scan_line);
    }
    return code;
}

void qsd_old_read_name(graph_node* node) {
    char text[word_size];
    rest_of_line(text);
    // Cleared before the cases part, so that a node with a known parameter name or none keeps no
    // text from an earlier name line.
    node->name[0] = 0;
    if (!text[0]) {
        node->namekind = GRAPH_NAME_NONE;
        return;
    }
    // The silent lookup is used because a name that is not in the table is an ordinary one of the
    // node's own.
    const int code = keyword_lookup(text, graph_param_names);
    if (code > 0) {
        node->namekind = code;
        return;
    }
    node->namekind = GRAPH_NAME_OWN;
    text_copy(node->name, text, graph_name_size);
}

bool qsd_old_read_common(graph_node* node, int code) {
    switch (code) {
    case QSD_RECT: {
        node->rect = line_rect();
        int32_t& top = node->rect[1];
        // Moves nodes below the picker down. With a limit of 120, a top of 136 becomes 174, one of
        // 200 becomes 230, and 120 itself stays.
        if (top > qsd_old.picker_limit) top = saturate(int64_t{top} + (near(top, 136, 1) ? 38 : 30));
        return true;
    }
    case QSD_ID: {
        node->id = line_int();
        graph_id_entry* e = graph_id_at(node->id);
        if (!e) {
            show(alert_node_id, node->id);
            return true;
        }
        // When two blocks carry the same id, the later one takes the entry, and links resolved
        // through it lead there.
        e->node = node;
        if (node->id > graph_max_id) graph_max_id = node->id;
        return true;
    }
    case QSD_LINK_COUNT: read_links(node); return true;
    case QSD_NAME: qsd_old_read_name(node); return true;
    case QSD_USER_FUNC: skip_value(); return true;
    default: return false;
    }
}

bool qsd_old_read_picker(graph_node* node, int code) {
    switch (code) {
    case QSD_IN_FORMAT: node->in_format = line_int(); return true;
    case QSD_OUT_FORMAT: node->out_format = line_int(); return true;
    case QSD_RED:
    case QSD_GREEN:
    // The index relies on the red, green and blue codes being consecutive. The division brings
    // 65535 down to 255.
    case QSD_BLUE: node->data.channels[static_cast<size_t>(code - QSD_RED)] = line_int() / 256; return true;
    default: return false;
    }
}

bool qsd_old_read_printer(graph_node* node, int code) {
    if (code != QSD_VALUE) return false;
    node->value = remembered_value();
    return true;
}

bool qsd_old_read_function(graph_node* node, int code) { return read_plain(node, code); }

bool qsd_old_read_scrollbar(graph_node* node, int code) {
    switch (code) {
    case QSD_MIN: node->data.minimum = line_real(); return true;
    case QSD_MAX: node->data.maximum = line_real(); return true;
    case QSD_CURRENT: node->value = remembered_value(); return true;
    case QSD_STEP: skip_value(); return true;
    default: return false;
    }
}

bool qsd_old_read_diode(graph_node* node, int code) {
    switch (code) {
    case QSD_VALUE: node->value = line_real(); return true;
    case QSD_LIMIT: node->data.limit = line_real(); return true;
    default: return false;
    }
}

bool qsd_old_read_button(graph_node* node, int code) {
    switch (code) {
    case QSD_MIN:
    case QSD_MAX: skip_value(); return true;
    case QSD_CURRENT: node->value = line_real(); return true;
    case QSD_NAME:
        qsd_old_read_name(node);
        if (node->namekind == GRAPH_NAME_ROOT) {
            // The first root is kept. The same block naming itself root again is accepted
            // silently, another block gives the alert.
            if (!qsd_old_root) {
                qsd_old_root = node;
            } else if (qsd_old_root != node) {
                show(alert_second_root);
            }
        }
        return true;
    default: return false;
    }
}

bool qsd_old_read_picture(graph_node* node, int code) {
    switch (code) {
    case QSD_FILENAME:
    // Both properties write the same buffer, so the later line wins.
    case QSD_NAME: rest_of_line(node->data.picture); return true;
    case QSD_VREFNUM: skip_value(); return true;
    default: return false;
    }
}

bool qsd_old_read_compass(graph_node* node, int code) {
    switch (code) {
    case QSD_IN_FORMAT: node->in_format = line_int(); return true;
    case QSD_OUT_FORMAT: node->out_format = line_int(); return true;
    case QSD_ORIG:
    case QSD_LASTPOS: skip_value(); return true;
    case QSD_ANGLE: node->value = line_real(); return true;
    default: return false;
    }
}

bool qsd_old_read_table(graph_node* node, int code) {
    switch (code) {
    case QSD_MIN: node->data.minimum = line_real(); return true;
    case QSD_MAX: node->data.maximum = line_real(); return true;
    case QSD_IN_FORMAT: node->in_format = line_int(); return true;
    case QSD_SAVE_PARAM:
    case QSD_SPLINE:
    case QSD_FRAGMENTATION:
    case QSD_BACK_COLOUR:
    case QSD_WAVE_COLOUR: skip_value(); return true;
    case QSD_DIMS: node->data.dims = line_int(); return true;
    // Reads the count and, after it, the values themselves, which may run over several lines.
    case QSD_SIZE: read_table_values(node); return true;
    default: return false;
    }
}

bool qsd_old_read_checker(graph_node* node, int code) {
    switch (code) {
    case QSD_SMOOTH: skip_value(); return true;
    case QSD_GEOMETRY: {
        const int32_t g = line_int();
        // Values outside 0..50 carry the geometry shifted by 128, and the node's value records
        // which form was read: 5 gives 5 with value 1, while 133 and -123 both give 5 with value
        // 0.
        if (g < 0 || g > 50) {
            node->subtype = g < 0 ? g + 128 : g - 128;
            node->value = 0.0;
        } else {
            node->subtype = g;
            node->value = 1.0;
        }
        return true;
    }
    default: return false;
    }
}

int qsd_read_old_layout(graph* g) {
    // Comes before the checks, so that even a failed read leaves no pointers into an earlier
    // graph.
    qsd_old_reset();
    if (!g || !scan_skip_past("Window :")) return 0;
    g->window_rect = line_rect();
    g->window_rect[3] = saturate(int64_t{g->window_rect[3]} + 30);
    if (!scan_skip_past("PICKER POS:")) return 0;
    g->picker_rect = line_rect();
    const int32_t old_top = g->picker_rect[1];
    g->picker_rect[1] = saturate(int64_t{old_top} - 20);
    // This limit in effect switches the shift of nodes off; it stays when the picker lies outside
    // the window.
    qsd_old.picker_limit = 9999;
    // Tests the moved picker against the enlarged window, but the limit is built from the old top,
    // as block coordinates are still the file's. A picker written as 10,100,200,180 has height 80
    // and gives 100 + 80 + 2 = 182.
    if (g->picker_rect[0] < g->window_rect[2] && g->picker_rect[1] < g->window_rect[3])
        qsd_old.picker_limit = saturate(int64_t{old_top} + g->picker_rect[3] + 2);

    int blocks = 0;
    bool found = scan_skip_past(block_heading);
    while (found) {
        ++blocks;
        char text[word_size];
        rest_of_line(text);
        graph_node* node = graph_new_node();
        // The node joins the graph before its properties are read, so a read that breaks off
        // midway leaves it with an owner.
        graph_prepend_node(g, node);
        node->type = qsd_old_lookup(text, graph_type_names);
        // The same heading text is looked up again, this time for which function it names.
        if (node->type == GRAPH_FUNCTION) node->subtype = qsd_old_lookup(text, graph_function_names);
        heading_read = false;
        // A block of an unknown type keeps its node; its properties are passed over.
        if (property_reader own = reader_of(node->type)) read_block(node, own);
        if (node->type == GRAPH_NOISE) qsd_old.noise = node;
        // Turbulences beyond the array's size stay in the graph but are not recorded, so
        // wire_noise_table does not reach them.
        if (node->type == GRAPH_QM4_TURBULENCE && qsd_old.turbulence_count < qsd_old_turbulence_max)
            qsd_old.turbulence[qsd_old.turbulence_count++] = node;
        // The flag must be tested first: when the next heading has already been read, searching
        // would skip that whole block.
        found = heading_read || scan_skip_past(block_heading);
    }
    heading_read = false;
    // A missing root is reported but does not fail the read; one block is enough for a result of
    // 1.
    if (blocks > 0 && !qsd_old_root) {
        show(alert_no_root);
    }
    return blocks > 0 ? 1 : 0;
}

int qsd_link_old_graph(graph* g) {
    if (!g || !g->nodes) return 0;
    // The steps below follow source pointers, so the ids must be resolved first. Arguments are
    // bypassed before the checkers are looked at, because an argument between a table and slot 18
    // would hide the table and cause a wrong rotation.
    graph_resolve_links(g);
    wire_noise_table(g);
    remove_aux_functions(g);
    bypass_arguments(g);
    rotate_checker_tables(g);
    take_pictures(g);
    return 1;
}
