// Texture-tree lines, as they stand in databases and shader files: read where the input may end and where
// it may not; a tree that reads is written, and what is written reads again and writes the same
// (fuzz_texts_settled).
#include <fstream>
#include <iterator>
#include <string>

#include "core/file_io.h"
#include "core/text_scanner.h"
#include "fuzz_support.h"
#include "scene/tree_lines.h"
#include "shading/texture.h"
#include "shading/texture_tree.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_start(argc, argv, fuzz_need_messages);
    return 0;
}

namespace {

// The tree in the file, or null when the read was abandoned. Queued maps get their textures, as the
// texture loader gives them, so that the writer writes them.
tree_node* read_tree(const char* name, int end_ok, bool* ok) {
    tree_node* root = nullptr;
    *ok = scan_guarded([&] {
        if (!scan_open_file(name)) return;
        scan_end_ok = end_ok;
        root = db_read_tree_into_material(nullptr);
    });
    for (int32_t i = 0; i < pending_maps.count; ++i) {
        pending_map& e = pending_maps.entries[i];
        e.node->texture = tex_add(e.name, e.folder_number, e.folder_path);
        e.node->map_flags &= ~MAP_NO_TEXREF;
    }
    db_map_queue_clear();
    return root;
}

std::string write_tree(const char* name, const tree_node* root) {
    fio_stream out;
    if (!out.open(name, fio_write_truncate)) fuzz_finding("cannot write the tree");
    db_write_tree(out, 0, root);
    if (!out.close()) fuzz_finding("cannot write the tree");
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads the written tree back: it must read, and its writing is returned.
std::string rewrite(const char* from, const char* to) {
    bool ok = false;
    tree_node* again = read_tree(from, 1, &ok);
    if (!ok || !again) fuzz_finding("a written tree does not read back");
    std::string text = write_tree(to, again);
    tree_free(again);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_enter_folder();
    fuzz_write_input("input.tree", data, size);
    for (int end_ok : {0, 1}) {
        bool ok = false;
        tree_node* root = read_tree("input.tree", end_ok, &ok);
        if (!ok || !root) {
            tree_free(root);
            continue;
        }
        const std::string first = write_tree("first.tree", root);
        tree_free(root);
        const std::string second = rewrite("first.tree", "second.tree");
        if (!fuzz_texts_settled(first, second)) fuzz_finding("a written tree reads back as another");
    }
    return 0;
}
