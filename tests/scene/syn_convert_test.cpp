// The "syn" import: its 256 named colours, small hand-written point streams converted, loaded and measured.
#include "scene/syn_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "converter_fixture.h"

namespace {

// Gives one line of the stream. "%.17g" writes enough digits for a double to read back as the same
// value. The longest possible line, three reals of 24 characters, three ints of 11, five spaces
// and the line end, takes 111 characters and so fits in the 128.
std::string record(double x, double y, double z, int e, int f, int g) {
    char line[128];
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g %d %d %d\n", x, y, z, e, f, g);
    return line;
}
// A fourth number of 1 marks a point and 0 a record that opens something. The fifth then tells an
// object (1, with its colour in the sixth) from a hole (0).
std::string object(int colour) { return record(0, 0, 0, 0, 1, colour); }
std::string hole() { return record(0, 0, 0, 0, 0, 0); }
std::string point(double x, double y, double z) { return record(x, y, z, 1, 0, 0); }
// n distinct points from number `first` on, in the plane z = 0.
std::string points(int n, int first = 0) {
    std::string t;
    // With y = k * k / 2 the points lie on a parabola, so no three are in line and a ring of three
    // or more has an area. Calls whose numbers run on, as points(3) and points(3, 3), share no
    // point.
    for (int k = first; k < first + n; ++k) t += point(k, 0.5 * k * k, 0);
    return t;
}

class syn_convert_test : public converter_fixture {
protected:
    // The result is 1 for an import that went through, even one that dropped objects or stopped
    // reading early.
    int convert(const std::string& text) { return import("site.syn", text, import_type_syn); }
};

} // namespace

TEST(syn_colours, the_table_holds_sixteen_series_of_sixteen_levels) {
    struct entry {
        int number;
        const char* name;
        int red, green, blue;
    };
    const entry entries[] = {
        {1, "Grey(0)", 0, 0, 0},           {16, "Grey(15)", 255, 255, 255},
        {18, "Red(1)", 34, 0, 0},          {26, "Red(9)", 255, 34, 34},
        {40, "Red-magenta(7)", 238, 0, 119}, {208, "Yellow-red(15)", 255, 255, 238},
        {163, "Green-yellow(2)", 34, 68, 0}, {243, "Unsaturated-blue(2)", 17, 17, 51},
        {214, "Unsaturated-red(5)", 119, 34, 34}, {234, "Unsaturated-green(9)", 85, 204, 85},
        {256, "Unsaturated-blue(15)", 238, 238, 255},
    };
    for (const entry& e : entries) {
        // Colour numbers start at 1 and the table at 0. The series is (number - 1) / 16 and the
        // level the remainder: 40 gives 39 = 2 * 16 + 7, level 7 of the third series.
        const syn_colour& c = syn_colours[static_cast<size_t>(e.number - 1)];
        EXPECT_STREQ(c.name.data(), e.name) << e.number;
        EXPECT_EQ(c.red, e.red) << e.name;
        EXPECT_EQ(c.green, e.green) << e.name;
        EXPECT_EQ(c.blue, e.blue) << e.name;
    }
    std::set<std::string> names;
    for (const syn_colour& c : syn_colours) {
        names.insert(c.name.data());
        for (int v : {c.red, c.green, c.blue}) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 255);
        }
    }
    EXPECT_EQ(names.size(), 256u);
}

TEST_F(syn_convert_test, colours_become_properties_in_the_order_first_written_and_triangles_turn_round) {
    // Colour 20 comes before colour 3 so that the order of first use differs from the order of the
    // numbers: Red(3) must take property 0 and Grey(2) property 1.
    ASSERT_EQ(convert(object(20) + points(3) + object(3) + points(3, 3)), 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_NE(generated.find("# Objects :\n2\n# Red(3)\n102 0 0\t0 0 0\t0 0 0\t0 0 0\t10\t1\n"
                             "# Grey(2)\n34 34 34\t0 0 0\t0 0 0\t0 0 0\t10\t1\n"),
              std::string::npos)
        << generated;
    EXPECT_EQ(section("2 # Faces\n"), "2 # Faces\no\t0\t3\t 2 1 0\no\t1\t3\t 5 4 3\n");
    ASSERT_EQ(material_count, 2);
    EXPECT_EQ(scene_face_count, 2);
    EXPECT_EQ(scene_file_table[0].kind, SF_DATABASE | SF_SYN);
    // Read as C, B, A, the loaded triangle keeps that order.
    const scene_face& t = *vm_elem<scene_face>(scene_face_array, 0);
    EXPECT_EQ(t.v[0], 2);
    EXPECT_EQ(t.v[2], 0);
}

TEST_F(syn_convert_test, coordinates_keep_their_size_and_axis_order) {
    ASSERT_EQ(convert(object(1) + point(1.5, 2, 3) + point(4, 2, 3) + point(1.5, 7, 3)), 1);
    EXPECT_EQ(section("3 # Vertices\n"),
              "3 # Vertices\n1.500000 2.000000 3.000000\n4.000000 2.000000 3.000000\n1.500000 7.000000 3.000000\n");
    // Position 0 also demands that nothing is written ahead of this header.
    EXPECT_EQ(generated.find("######################################################################\n# bbox = (1.5 2 3) "
                             "(4 7 3)\n"),
              0u);
    // A right triangle with legs 4 - 1.5 = 2.5 and 7 - 2 = 5.
    EXPECT_NEAR(area_by_object()[0], 2.5 * 5 / 2, 1e-9);
}

TEST_F(syn_convert_test, objects_dropped_and_kept) {
    struct drop_case {
        const char* what;
        std::string text;
        std::string faces;
        std::vector<std::string> properties;
    };
    // A dropped object loses its face but not its vertices, so the numbering of later points
    // doesn't close up: after the three points of colour 0 the next face is 5 4 3. In the hole
    // case the short ring holds points 4 and 5, which is why the ring after it reads 8 7 6.
    const std::vector<drop_case> cases = {
        {"colour 0", object(0) + points(3) + object(2) + points(3, 3), "1 # Faces\no\t0\t3\t 5 4 3\n", {"Grey(1)"}},
        {"colour 300", object(300) + points(3), "0 # Faces\n", {}},
        {"a negative colour", object(-4) + points(3), "0 # Faces\n", {}},
        {"rings all short, the colour keeps its property", object(5) + points(2) + hole() + points(2, 2),
         "0 # Faces\n", {"Grey(4)"}},
        {"short hole rings left out, each ring turned round",
         object(7) + points(4) + hole() + points(2, 4) + hole() + points(3, 6),
         "1 # Faces\nh\t0\t2\n\t\t4\t 3 2 1 0\n\t\t3\t 8 7 6\n", {"Grey(6)"}},
        {"points before the first object belong to none", points(2, 20) + object(1) + points(3),
         "1 # Faces\no\t0\t3\t 4 3 2\n", {"Grey(0)"}},
    };
    for (const drop_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects its vertex and property numbers to start from 0 again.
        reset_scene();
        ASSERT_EQ(convert(c.text), 1);
        EXPECT_TRUE(alerts().empty());
        EXPECT_EQ(section(std::to_string(syn_polygons) + " # Faces\n"), c.faces);
        std::vector<std::string> names;
        // A property's place in the file leads through syn_slot_colour to an index into
        // syn_colours, already counted from 0.
        for (int32_t p = 0; p < syn_colour_count; ++p)
            names.push_back(syn_colours[static_cast<size_t>(syn_slot_colour[static_cast<size_t>(p)])].name.data());
        EXPECT_EQ(names, c.properties);
        EXPECT_EQ(material_count, static_cast<int32_t>(c.properties.size()));
    }
}

TEST_F(syn_convert_test, an_object_of_10000_points_grows_its_buffers) {
    constexpr int n = 10000;
    std::string text = object(9);
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        text += point(1e5 * std::cos(a), 1e5 * std::sin(a), 0);
    }
    ASSERT_EQ(convert(text), 1);
    const std::string faces = section("1 # Faces\n");
    EXPECT_EQ(faces.find("1 # Faces\no\t0\t10000\t 9999 9998 9997 9996 9995 9994 9993 9992\n\t\t\t 9991 "), 0u);
    // One line end for the heading and one for every eight indices: 1 + 1250. The count n has to
    // stay a multiple of 8 for this to hold.
    EXPECT_EQ(std::count(faces.begin(), faces.end(), '\n'), 1 + n / 8);
    EXPECT_EQ(scene_face_count, n - 2);
    // The area of a regular polygon of n corners, n / 2 * r * r * sin(2 pi / n), with r = 1e5. The
    // tolerance is relative, as the area is near 3.14e10.
    const double area = n / 2.0 * 1e10 * std::sin(2 * M_PI / n);
    EXPECT_NEAR(area_by_object()[0], area, area * 1e-9);
}

TEST_F(syn_convert_test, a_cut_last_record_and_escape_load_what_was_read) {
    std::string text = object(1) + points(3) + record(9, 9, 9, 1, 0, 0);
    text.erase(text.size() - 4); // "9 9 9 1": its last two numbers missing
    ASSERT_EQ(convert(text), 1);
    EXPECT_NE(generated.find("3 # Vertices\n"), std::string::npos) << "the cut record is no point";
    EXPECT_EQ(scene_face_count, 1);

    // A file that ends on its last number, without a line end, loses nothing.
    reset_scene();
    const std::string whole = object(1) + points(3);
    ASSERT_EQ(convert(whole.substr(0, whole.size() - 1)), 1);
    EXPECT_NE(generated.find("o\t0\t3\t 2 1 0\n"), std::string::npos) << generated;

    // Escape at the first pump (at the 255th record) ends the reading after that record: 63 objects and a
    // 64th of two points.
    reset_scene();
    text.clear();
    // Four records an object make 800 in all, far more than are read before the first pump, so the
    // escape falls in the middle of the stream.
    for (int i = 0; i < 200; ++i) text += object(1) + points(3, 3 * i);
    escape_at_the_first_pump();
    ASSERT_EQ(convert(text), 1);
    EXPECT_EQ(syn_records, 256);
    EXPECT_EQ(syn_polygons, 64);
    EXPECT_EQ(scene_face_count, 63);
}

TEST_F(syn_convert_test, every_write_is_checked) {
    EXPECT_GE(fail_every_write("site.syn", object(1) + points(4) + object(2) + points(3, 4), import_type_syn), 4);
    // The four-point ring gives two triangles and the three-point ring one.
    EXPECT_EQ(scene_face_count, 3) << "the import goes through once no write fails";
}
