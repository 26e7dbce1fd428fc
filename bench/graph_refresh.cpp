// The refresh of a shader's controls from its tree, on a generated graph of 900 nodes: 400 sliders, each
// through a printer into the exponent of one of 100 bound leaves. The peer is one plain walk over every
// link of the graph, the least any refresh must do. The run fails when a slider does not show its leaf.
#include <cstdio>
#include <vector>

#include "core/program.h"
#include "materials/shader_controls.h"
#include "shading/graph.h"
#include "shading/graph_controls.h"
#include "shading/texture_tree.h"
#include "support/ratio_reporter.h"
#include "ui/platform/platform.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/widget.h"

namespace {

// Builds one graph of sliders, printers and leaves on first use and times two passes over it.
// Values start in the leaves' exponents, and graph_refresh_controls has to bring them back to the
// slider nodes. Slider i belongs to leaf i % 100, a rule that both the building and the final
// check rely on. The window and widget setup in main must come before the first call of fixture,
// which creates a window.
struct generated {
    graph* g = nullptr;
    std::vector<tree_leaf*> leaves;
    std::vector<graph_node*> sliders;
};

// The caller picks the ids, which must not collide: leaves take 0 to 99, sliders 100 to 499 and
// printers 500 to 899.
graph_node* add(graph* g, int32_t id, int32_t type) {
    graph_node* n = graph_new_node();
    n->id = id;
    n->type = type;
    graph_append_node(g, n);
    return n;
}

void link(graph_node* source, graph_node* owner, int32_t slot) {
    graph_link* l = graph_add_input(owner, nullptr, source->id, slot);
    // The source pointer is set before graph_push_output, which is handed nothing but the link.
    l->source = source;
    graph_push_output(l);
}

generated& fixture() {
    // A static local, so repeated benchmark calls and the cleanup in main share one graph, built
    // outside the timed loops.
    static generated f = [] {
        generated made;
        made.g = graph_new();
        window_rec* win = win_create(0, 0, 600, 400, 0, "bench", 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::vector<graph_node*> bound;
        for (int32_t i = 0; i < 100; ++i) {
            auto* leaf = static_cast<tree_leaf*>(tree_new_node('e'));
            // Exponents run from 1 to 50, inside the sliders' range of 0 to 100. Leaves 0 and 50
            // both get 1.
            leaf->shade.spec_exponent = 1 + i % 50;
            made.leaves.push_back(leaf);
            graph_node* q = add(made.g, i, GRAPH_QM4_LEAF);
            q->tree = leaf;
            bound.push_back(q);
        }
        for (int32_t i = 0; i < 400; ++i) {
            graph_node* s = add(made.g, 100 + i, GRAPH_SCROLLBAR);
            s->data.minimum = 0;
            s->data.maximum = 100;
            graph_node* p = add(made.g, 500 + i, GRAPH_PRINTER);
            link(s, p, 0);
            link(p, bound[static_cast<size_t>(i % 100)], 15);
            // Four columns of 100 rows. The last slider, i = 399, sits at 430, 307 and ends at
            // 550, 310, still inside the 600 x 400 window.
            widget* w = wid_create(WID_HSLIDER, win, 10 + (i % 4) * 140, 10 + (i / 4) * 3, 120, 3);
            wid_set_x_range_value(w, 0, 100, 0, 3);
            w->client_data = s;
            s->control[0] = w;
            made.sliders.push_back(s);
        }
        return made;
    }();
    return f;
}

void refresh_controls(benchmark::State& state) {
    generated& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(graph_refresh_controls(f.g));
    // Exact comparison works here because the exponents are small whole numbers.
    for (size_t i = 0; i < f.sliders.size(); ++i)
        if (f.sliders[i]->value != f.leaves[i % 100]->shade.spec_exponent) state.SkipWithError("a slider is wrong");
}

void walk_links(benchmark::State& state) {
    generated& f = fixture();
    for (auto _ : state) {
        double sum = 0;
        // Each link hangs in its source's output list, so this meets all 800 once. Reading the
        // owner's value makes the walk touch the node at the far end too.
        for (graph_node* n = f.g->nodes; n; n = n->next)
            for (graph_link* l = n->outputs; l; l = l->next_out) sum += l->owner->value + l->slot;
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(refresh_controls)->Unit(benchmark::kMicrosecond);
BENCHMARK(walk_links)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    if (!plat_start({plat_backend_choice::headless, plat_font_choice::builtin, 800, 600})) return 1;
    win_init();
    wid_init();
    const int rc = run_with_ratios(argc, argv, {{"refresh_controls", "walk_links"}});
    graph_free(fixture().g);
    // The leaves were made apart from the graph and are freed one by one, after the graph whose
    // nodes point to them.
    for (tree_leaf* l : fixture().leaves) tree_free(l);
    plat_stop();
    return rc;
}
