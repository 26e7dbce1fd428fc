// Shader files of both layouts, read as the editor opens them (the graph, the tree skipped) and as a
// material takes them (the graph bound to its tree, an older file's tree compiled). Nothing of a read
// outlives it: the shader-tree flag is down, no map stays queued, the older reader's nodes are gone, every
// node bound lies in the tree handed out, and once everything is freed the pools hold no node or link.
// A file that gives a tree is saved, reads back with the same parts, and saves again as it was saved
// (fuzz_texts_settled).
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "images/named_images.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/qsd_file.h"
#include "shading/qsd_old_layout.h"
#include "shading/texture_tree.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The interface's pictures give an older file's window picture something to load.
    fuzz_start(argc, argv, fuzz_need_messages | fuzz_need_pictures);
    return 0;
}

namespace {

struct shader {
    graph* g = nullptr;
    tree_node* tree = nullptr;
    ~shader() {
        graph_free(g);
        tree_free(tree);
    }
};

void check_after_read(const shader& s) {
    if (tree_from_shader_file != 0) fuzz_finding("the shader-tree flag outlived the read");
    if (pending_maps.count != 0) fuzz_finding("a map stayed queued after the read");
    if (qsd_old_root != nullptr) fuzz_finding("the older reader's nodes outlived the read");
    for (const graph_node* n = s.g ? s.g->nodes : nullptr; n; n = n->next)
        if (n->tree && !tree_contains(s.tree, n->tree)) fuzz_finding("a node is bound outside the tree handed out");
}

void read(const char* name, bool with_tree, shader& s) {
    material m{};
    s.g = qsd_read_file(name, with_tree ? &s.tree : nullptr, with_tree ? &m : nullptr);
    check_after_read(s);
}

std::string save(const shader& s, const char* name) {
    if (!qsd_write_file(s.g, s.tree, name)) fuzz_finding("a shader that was read cannot be saved");
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("input.qsd", data, size);
    {
        shader edited;
        read("input.qsd", false, edited);
    }
    {
        shader taken;
        read("input.qsd", true, taken);
        if (taken.tree) {
            const std::string first = save(taken, "first.qsd");
            shader again;
            read("first.qsd", true, again);
            if (!again.tree) fuzz_finding("a saved shader does not read back");
            if ((again.g != nullptr) != (taken.g != nullptr))
                fuzz_finding(taken.g ? "a saved shader reads back without its graph" : "a saved shader gains a graph");
            if (!fuzz_texts_settled(first, save(again, "second.qsd")))
                fuzz_finding("a saved shader reads back as another");
        }
    }
    if (graph_node_pool.taken != 0 || graph_link_pool.taken != 0)
        fuzz_finding("a read left nodes or links taken from the pools");
    imgreg_release_all();
    return 0;
}
