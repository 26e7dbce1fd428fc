// Shader graphs built in code for the graph, older-layout and compiler tests, a check that every link lies
// on both of its lists, and the alerts recorded with their arguments.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "../scene/scene_fixture.h"
#include "shading/graph.h"
#include "shading/qsd_old_layout.h"

struct node_spec {
    int32_t id;
    int32_t type;
    std::vector<int32_t> inputs; // source ids by slot; a negative one leaves its slot empty
    double value = 0;
    int32_t subtype = 0;
};

class graph_fixture : public scene_fixture {
protected:
    void SetUp() override {
        scene_fixture::SetUp();
        said().clear();
        err_observe_format(record);
        graph_clear_ids();
    }
    void TearDown() override {
        graph_free(g);
        g = nullptr;
        qsd_old_reset();
        graph_free_id_table();
        scene_fixture::TearDown();
    }

    // Every alert as its number and arguments, "42 sepia 3".
    static std::vector<std::string>& said() {
        static std::vector<std::string> seen;
        return seen;
    }

    // Appends the nodes in order and enters their ids; nothing is resolved yet.
    graph* build(const std::vector<node_spec>& specs) {
        graph* made = graph_new();
        for (const node_spec& s : specs) {
            graph_node* n = graph_new_node();
            n->id = s.id;
            n->type = s.type;
            n->value = s.value;
            n->subtype = s.subtype;
            graph_append_node(made, n);
            graph_ids[s.id].node = n;
            graph_link* last = nullptr;
            for (size_t k = 0; k < s.inputs.size(); ++k) {
                if (s.inputs[k] < 0) continue;
                ++graph_ids[s.inputs[k]].uses;
                last = graph_add_input(n, last, s.inputs[k], static_cast<int32_t>(k));
            }
        }
        return made;
    }

    static graph_node* node(int32_t id) { return graph_ids[id].node; }

    static std::vector<int32_t> ids_of(const graph* of) {
        std::vector<int32_t> ids;
        for (const graph_node* n = of->nodes; n; n = n->next) ids.push_back(n->id);
        return ids;
    }

    // The ids of the sources of a node's inputs, -1 for an unresolved link.
    static std::vector<int32_t> input_sources(const graph_node* n) {
        std::vector<int32_t> ids;
        for (const graph_link* l = n->inputs; l; l = l->next_in) ids.push_back(l->source ? l->source->id : -1);
        return ids;
    }

    // The ids of the owners of a node's outputs, in list order.
    static std::vector<int32_t> output_owners(const graph_node* n) {
        std::vector<int32_t> ids;
        for (const graph_link* l = n->outputs; l; l = l->next_out) ids.push_back(l->owner->id);
        return ids;
    }

    // The first inconsistency of the node list or of a link list; empty when there is none.
    static std::string list_faults(const graph* of) {
        auto in_graph = [&](const graph_node* k) {
            for (const graph_node* n = of->nodes; n; n = n->next)
                if (n == k) return true;
            return false;
        };
        auto on_outputs = [](const graph_node* source, const graph_link* l) {
            int times = 0;
            for (const graph_link* o = source->outputs; o; o = o->next_out) times += o == l;
            return times;
        };
        auto on_inputs = [](const graph_node* owner, const graph_link* l) {
            int times = 0;
            for (const graph_link* i = owner->inputs; i; i = i->next_in) times += i == l;
            return times;
        };
        const graph_node* prev = nullptr;
        for (const graph_node* n = of->nodes; n; prev = n, n = n->next) {
            const std::string at = "node " + std::to_string(n->id) + ": ";
            if (n->prev != prev) return at + "prev";
            for (const graph_link* l = n->inputs; l; l = l->next_in) {
                if (l->owner != n) return at + "input of another owner";
                if (!l->source) continue;
                if (!in_graph(l->source)) return at + "source outside the graph";
                if (on_outputs(l->source, l) != 1) return at + "input not once on its source's outputs";
            }
            for (const graph_link* l = n->outputs; l; l = l->next_out) {
                if (l->source != n) return at + "output of another source";
                if (!l->owner || !in_graph(l->owner)) return at + "owner outside the graph";
                if (on_inputs(l->owner, l) != 1) return at + "output not once on its owner's inputs";
            }
        }
        return "";
    }

    graph* g = nullptr;

private:
    static void record(int n, std::span<const msg_arg> args) {
        alerts().push_back(n);
        std::string s = std::to_string(n);
        for (const msg_arg& a : args) {
            s += " ";
            if (a.type == msg_arg::kind::text) {
                s += a.s;
            } else if (a.type == msg_arg::kind::integer) {
                s += std::to_string(a.i);
            } else {
                char b[40];
                std::snprintf(b, sizeof b, "%g", a.d);
                s += b;
            }
        }
        said().push_back(s);
    }
};
