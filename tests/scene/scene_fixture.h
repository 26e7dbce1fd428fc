// A test with the English messages, the paged memory and empty scene arrays and tables, as after the
// start-up; alerts are recorded by number.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "quilvar_test.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"

// The scene's state as after the start-up: the paged memory, empty scene arrays and tables; and its end,
// the paged memory gone with everything it held.
inline void scene_state_begin() {
    vm_init([](int) {});
    app_alloc_scene_arrays();
    material_count = 0;
    material_face_counts.fill(0);
    scene_file_count = 0;
    scene_face_count = -1;
    light_count = 0;
    db_angle_table_init();
}
inline void scene_state_end() {
    for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[i].tree);
    material_count = 0;
    db_map_queue_clear();
    db_angle_table_free();
    run_to_end([] { vm_shutdown(); });
    scene_vertex_array = scene_face_array = vertex_block_array = nullptr;
    main_swap = image_swap = hit_swap = nullptr;
}

class scene_fixture : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        write_file("quilva0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
        write_file("quilva0.mnu", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mnu"));
        msg_load(0);
        scene_state_begin();
        save_as_needed = 0;
        alerts().clear();
        err_observe_format(record_alert);
    }
    void TearDown() override {
        err_observe_format(nullptr);
        scene_state_end();
        quilvar_test::TearDown();
    }

    // The alerts formatted so far, by number.
    static std::vector<int>& alerts() {
        static std::vector<int> seen;
        return seen;
    }

private:
    static void record_alert(int n, std::span<const msg_arg>) { alerts().push_back(n); }
};
