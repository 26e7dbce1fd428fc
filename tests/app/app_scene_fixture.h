// The app tests that run commands over a scene: the scene, its materials' trees and graphs, the paged memory
// and the test hooks the commands were answered through are all let go, so the next test starts empty.
#pragma once

#include "app/run.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "shading/graph.h"
#include "shading/texture_tree.h"
#include "tests/support/quilvar_test.h"
#include "tests/ui/platform/message_path_fixture.h"
#include "ui/platform/test_input.h"

class app_scene_test : public message_path_test {
protected:
    void TearDown() override {
        test_answer_file_dialogs(nullptr);
        err_observe_format(nullptr);
        for (int32_t i = 0; i < material_count; ++i) {
            tree_free(material_table[i].tree);
            graph_free(material_table[i].graph);
        }
        material_count = 0;
        db_map_queue_clear();
        run_to_end([] { vm_shutdown(); });
        scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
        main_swap = image_swap = hit_swap = nullptr;
        message_path_test::TearDown();
    }
};
