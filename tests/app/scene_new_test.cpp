// The new empty scene that the command-file runs start from, and the viewpoint a command file defines.
#include "app/scene_reset.h"

#include <cstring>

#include "app/atmosphere.h"
#include "app/viewpoints.h"
#include "render/camera.h"
#include "render/fog_boxes.h"
#include "scene/command_file.h"
#include "scene/db_writer.h"
#include "../scene/load_fixture.h"
#include "shading/graph.h"
#include "shading/texture.h"
#include "ui/interface_glue.h"

namespace {

using scene_new_test = load_fixture;

} // namespace

// Fills the global scene state from many sides, calls app_scene_new and expects each part back at
// its empty value. The second test hands over a viewpoint in pieces and checks that
// vp_apply_defined turns them into a table entry and moves the camera.
TEST_F(scene_new_test, a_new_scene_forgets_everything_the_last_one_held) {
    load("a.db", one_object_db("Obj", "", map_line("oak.tga") + leaf_line(1)));
    material_table[0].graph = graph_new();
    // Without a texture in use here, the zero expected after the reset would prove nothing.
    ASSERT_GT(texture_table.used, 0);
    std::strcpy(scene_opt_name.data(), "a.opt");
    atm_enabled = 1;
    save_as_needed = 1;
    const vec3 a{0, 0, 0}, b{1, 1, 1};
    shade_fog_box_new(&a, &b);
    vp_define_eye({1, 2, 3});
    // Points the document folder away from the start-up folder, so that its return can be seen.
    folder_document = folder_rec{path("own"), 0, true};

    app_scene_new();
    EXPECT_EQ(material_count, 0);
    EXPECT_EQ(material_table[0].graph, nullptr); // freed: the leak checker would tell otherwise
    EXPECT_EQ(material_table[0].tree, nullptr);
    EXPECT_EQ(scene_file_count, 0);
    // An empty scene has a face count of -1, not 0, just as the last index of an empty paged array
    // is -1.
    EXPECT_EQ(scene_face_count, -1);
    EXPECT_EQ(vm_last(scene_vertex_array), -1);
    EXPECT_EQ(texture_table.used, 0);
    EXPECT_EQ(pending_maps.count, 0);
    EXPECT_STREQ(scene_opt_name.data(), "");
    EXPECT_EQ(atm_enabled, 0);
    EXPECT_EQ(save_as_needed, 0);
    EXPECT_EQ(fog_boxes, nullptr);
    EXPECT_EQ(viewpoint_table.count, 0);
    EXPECT_EQ(folder_document.path, folder_startup.path);
    EXPECT_EQ(ui_current_mode(), 31);
}

TEST_F(scene_new_test, the_viewpoint_a_command_file_defined_becomes_current_and_listed) {
    vp_define_eye({1, 2, 3});
    vp_define_target({4, 5, 6});
    vp_define_focal(35);
    vp_apply_defined();
    ASSERT_EQ(viewpoint_table.count, 1);
    EXPECT_EQ(viewpoint_table.slots[0].flags, VP_CURRENT | VP_LISTED);
    EXPECT_EQ(cam_eye.x, 1);
    EXPECT_EQ(cam_target.z, 6);
    EXPECT_EQ(cam_focal_angle, 35);
    // Without a defined viewpoint the camera keeps to the current one.
    vp_reset_table();
    // The eye must stay at 9 and not go back to 1: the values defined above are no longer waiting
    // to be applied.
    cam_eye = {9, 9, 9};
    vp_apply_defined();
    EXPECT_EQ(cam_eye.x, 9);
}
