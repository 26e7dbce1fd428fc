// The GS1 import: small hand-written object files converted, loaded and measured.
#include "scene/gs1_convert.h"

#include <cstdio>
#include <string>
#include <vector>

#include "converter_fixture.h"
#include "core/program.h"
#include "scene/dxf_convert.h"

namespace {

struct gs1_point {
    int code;
    double x, y, z;
};
struct gs1_object {
    int code;
    std::vector<gs1_point> points;
};

// Point k of a test object: every point of a file distinct, in the plane y = 0 of the file.
gs1_point at(int code, int k) { return {code, static_cast<double>(k), 0, 0.5 * k * k}; }

// Each object opens with a record whose code and coordinates are not used (at 9, 9, 9).
std::string gs1_text(const std::vector<gs1_object>& objects) {
    std::string t = "GS1 object file\n";
    char line[128];
    for (const gs1_object& o : objects) {
        std::snprintf(line, sizeof line, "0 %d 0 %zu\n  99 9 9 9\n", o.code, o.points.size() + 1);
        t += line;
        for (const gs1_point& p : o.points) {
            std::snprintf(line, sizeof line, "  %d %.17g %.17g %.17g\n", p.code, p.x, p.y, p.z);
            t += line;
        }
    }
    return t;
}

// An object of n points of material `material`, the first carrying the material, numbered from `first`.
gs1_object plain(int material, int n, int first = 0) {
    gs1_object o{1, {}};
    for (int k = 0; k < n; ++k) o.points.push_back(at(k == 0 ? material : 0, first + k));
    return o;
}

class gs1_convert_test : public converter_fixture {
protected:
    int convert(const std::string& text) { return import("plan.gs1", text, import_type_gs1); }
};

} // namespace

TEST_F(gs1_convert_test, point_codes_give_the_material_and_rings_the_polygon_lines) {
    const gs1_point hole{-555, 5, 5, 5};
    struct gs1_case {
        const char* what;
        std::vector<gs1_object> objects;
        std::string faces;
        int properties;
    };
    const std::vector<gs1_case> cases = {
        {"codes 0 and 17 give no material", {{1, {at(0, 0), at(17, 1), at(0, 2)}}}, "0 # Faces\n", 0},
        {"code -20 gives material 20", {{1, {at(-20, 0), at(0, 1), at(0, 2)}}}, "1 # Faces\no\t19\t3\t 0 1 2\n", 20},
        {"the first nonzero code of 0, 0, 3, 5", {{1, {at(0, 0), at(0, 1), at(3, 2), at(5, 3)}}},
         "1 # Faces\no\t2\t4\t 0 1 2 3\n", 3},
        {"nine points on two lines", {plain(1, 9)}, "1 # Faces\no\t0\t9\t 0 1 2 3 4 5 6 7\n\t\t\t 8\n", 1},
        {"hole rings under 3 points left out",
         {{1, {at(1, 0), at(0, 1), at(0, 2), at(0, 3), hole, at(0, 4), at(0, 5), hole, at(0, 6), at(0, 7), at(0, 8)}}},
         "1 # Faces\nh\t0\t2\n\t\t4\t 0 1 2 3\n\t\t3\t 6 7 8\n", 1},
        {"rings all short", {{1, {at(1, 0), at(0, 1), hole, at(0, 2), at(0, 3)}}}, "0 # Faces\n", 1},
        {"a negative object code", {{-1, {at(2, 0), at(0, 1), at(0, 2)}}, plain(1, 3, 3)},
         "1 # Faces\no\t0\t3\t 0 1 2\n", 1},
    };
    for (const gs1_case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        EXPECT_EQ(convert(gs1_text(c.objects)), 1);
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(section(std::to_string(gs1_polygons) + " # Faces\n"), c.faces);
        EXPECT_EQ(gs1_material_max, c.properties);
        EXPECT_NE(generated.find("# Objects :\n" + std::to_string(c.properties) + "\n"), std::string::npos);
        EXPECT_EQ(generated.find("900.000000"), std::string::npos) << "the opening record is no vertex";
        EXPECT_EQ(material_count, c.properties);
    }
}

TEST_F(gs1_convert_test, points_are_scaled_by_100_with_the_second_and_third_exchanged) {
    gs1_object o = plain(1, 3);
    o.points[0] = {1, 1, 2, 3};
    ASSERT_EQ(convert(gs1_text({o})), 1);
    EXPECT_EQ(section("3 # Vertices\n"), "3 # Vertices\n100.000000 300.000000 200.000000\n100.000000 "
                                         "50.000000 0.000000\n200.000000 200.000000 0.000000\n");
    const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, 0)->pos;
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 300);
    EXPECT_EQ(p.z, 200);
}

TEST_F(gs1_convert_test, materials_1_and_4_give_four_properties_in_the_layer_colours_and_load_by_area) {
    // A square of 1 x 1 (100 x 100 once scaled) of material 1 and a triangle of half that of material 4.
    const gs1_object square{1, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}}};
    const gs1_object triangle{1, {{4, 2, 0, 0}, {0, 3, 0, 0}, {0, 3, 0, 1}}};
    ASSERT_EQ(convert(gs1_text({square, triangle})), 1);
    std::string properties = "# Objects :\n4\n";
    for (int m = 0; m < 4; ++m) {
        double r, g, b;
        layer_colour(m, r, g, b);
        char line[160];
        std::snprintf(line, sizeof line, "# Object %da\n%.1f %.1f %.1f\t0.0 0.0 0.0\t0.0 0.0 0.0\t0.0 0.0 0.0\t10\t1\n",
                      m + 1, r, g, b);
        properties += line;
    }
    EXPECT_NE(generated.find(properties), std::string::npos) << generated;
    EXPECT_NE(properties.find("# Object 1a\n1.0 0.0 0.0\t"), std::string::npos);
    EXPECT_NE(properties.find("# Object 2a\n1.0 1.0 0.0\t"), std::string::npos);
    EXPECT_EQ(generated.find("######################################################################\n# bbox = (0 0 0) "
                             "(300 100 0)\n"),
              0u);
    EXPECT_NE(generated.find("#Light 0\n1 # Lights\n150.000000 150.000000 0.000000\t1. 1. 1.\n"), std::string::npos);
    EXPECT_EQ(generated_opt, "# Light 0\n-target 150 50 0\n-eye 450 150 0\n-dbfile \"" +
                                 std::string(import_db_path.data()) + "\"\n");

    ASSERT_EQ(material_count, 4);
    const std::vector<double> area = area_by_object();
    EXPECT_NEAR(area[0], 10000, 1e-6);
    EXPECT_EQ(area[1], 0);
    EXPECT_EQ(area[2], 0);
    EXPECT_NEAR(area[3], 5000, 1e-6);
    EXPECT_EQ(scene_file_table[0].kind, SF_DATABASE | SF_GS1);
    EXPECT_STREQ(scene_file_table[0].name, "plan.qvl");
    EXPECT_EQ(save_as_needed, 1);
}

TEST_F(gs1_convert_test, a_file_cut_inside_an_object_loads_what_was_read) {
    std::string text = gs1_text({plain(1, 4), plain(2, 5, 4)});
    // Cut inside the fourth point of the second object: it keeps its first three.
    text.erase(text.rfind("  0 "));
    text.erase(text.rfind("  0 "));
    text += "  0 7.5 ";
    ASSERT_EQ(convert(text), 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(gs1_polygons, 2);
    EXPECT_NE(generated.find("o\t1\t3\t 4 5 6\n"), std::string::npos) << generated;
    EXPECT_EQ(material_count, 2);
    EXPECT_EQ(scene_face_count, 2 + 1);

    // A file that ends on its last number, without a line end, loses nothing.
    const std::string whole = gs1_text({plain(1, 3)});
    ASSERT_EQ(convert(whole.substr(0, whole.size() - 1)), 1);
    EXPECT_NE(generated.find("o\t0\t3\t 0 1 2\n"), std::string::npos) << generated;
}

TEST_F(gs1_convert_test, escape_in_the_progress_window_loads_the_objects_read) {
    std::vector<gs1_object> objects;
    for (int i = 0; i < 400; ++i) objects.push_back(plain(1, 3, 3 * i));
    escape_in_the_progress_window();
    ASSERT_EQ(convert(gs1_text(objects)), 1);
    EXPECT_GT(gs1_polygons, 0);
    EXPECT_LT(gs1_polygons, 400);
    EXPECT_EQ(scene_face_count, gs1_polygons);
    EXPECT_EQ(progress_state.open, 0) << "the import closed its window";
}

// Counts and codes from the file size nothing and reach nothing: a count of 2^31 - 1 or below 0, codes of
// -100000 and of the smallest integer.
TEST_F(gs1_convert_test, hostile_counts_and_codes_import_cleanly) {
    const std::string text = "GS1\n"
                             "0 1 0 -5\n"
                             "0 1 0 3\n 9 9 9 9\n -100000 1 1 1\n 0 2 2 2\n"
                             "0 1 0 2147483647\n 9 9 9 9\n -2147483648 1 0 0\n 2 0 1 0\n 0 0 0 1\n 0 1 1 2\n";
    ASSERT_EQ(convert(text), 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(gs1_material_max, 2);
    EXPECT_EQ(gs1_polygons, 1);
    EXPECT_NE(generated.find("1 # Faces\no\t1\t4\t 2 3 4 5\n"), std::string::npos) << generated;
    EXPECT_EQ(material_count, 2);

    // Words where an object record begins end the reading there, with alert 24 and what was read.
    reset_scene();
    ASSERT_EQ(convert(gs1_text({plain(1, 3)}) + "end of the model\n0 1 0 3\n"), 1);
    EXPECT_EQ(alerts(), std::vector<int>{24});
    EXPECT_EQ(gs1_polygons, 1);
    EXPECT_EQ(scene_face_count, 1);
}

TEST_F(gs1_convert_test, every_write_is_checked) {
    EXPECT_GE(fail_every_write("plan.gs1", gs1_text({plain(1, 4), plain(2, 3, 4)}), import_type_gs1), 4);
    EXPECT_EQ(scene_face_count, 3) << "the import goes through once no write fails";
}

// With a scene loaded the camera stays where it is; the installer's database then brings no light.
TEST_F(gs1_convert_test, a_second_import_keeps_the_camera_and_the_installer_adds_no_light) {
    for (bool installer : {false, true}) {
        SCOPED_TRACE(installer ? "installer" : "renderer");
        reset_scene();
        installer ? use_installer() : use_renderer();
        ASSERT_EQ(convert(gs1_text({plain(1, 3)})), 1);
        EXPECT_NE(generated_opt.find("-target "), std::string::npos);
        EXPECT_NE(generated.find(" # Lights\n"), std::string::npos);
        ASSERT_EQ(convert(gs1_text({plain(1, 3, 10)})), 1);
        EXPECT_EQ(generated_opt, "# Light 0\n-dbfile \"" + std::string(import_db_path.data()) + "\"\n");
        EXPECT_NE(generated.find("# Object 1b\n"), std::string::npos) << "the letter of the next scene file";
        // The installer's database ends on a light count of 0, which keeps the loaded scene's lights.
        EXPECT_NE(generated.find(installer ? "\n0 # Lights\n" : "\n1 # Lights\n"), std::string::npos) << generated;
        EXPECT_EQ(light_count, 1);
        EXPECT_EQ(scene_file_count, 2);
    }
}
