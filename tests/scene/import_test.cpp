/*
 * Checks the import shared by the file converters: points are merged into numbered vertices, a
 * converter writes polygons and database into a private temporary folder, and the result is loaded
 * as a scene file. The merge tests call the vertex functions directly, between begin and end. The
 * run tests put a small converter between import_begin and import_finish, then look at the scene,
 * the alerts and the user's folder. The merge state, the scanner and the scene are global, so the
 * fixtures reset them around each test.
 */
#include "scene/import.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/paged_array.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "dxf_fixture.h"
#include "quilvar_test.h"
#include "scene_fixture.h"
#include "render/render_settings.h"
#include "scene/command_file.h"
#include "scene/db_writer.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "ui/interface_glue.h"

namespace {


struct point {
    double x, y, z;
};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class import_test : public scene_fixture {
protected:
    // The loaded scene's state is global, so each test starts with an unmodified scene and no
    // option file name. The document folder is the test's own, which a later test compares with to
    // see that an import leaves it unchanged.
    void SetUp() override {
        scene_fixture::SetUp();
        ui_scene_modified = 0;
        scene_opt_name[0] = 0;
        folder_document.path = folder();
        folder_document.number = -1;
        folder_document.flag = true;
    }
    // Ends a merge that a test left open, even when an assertion stopped it early. Some tests have
    // ended theirs already, so import_merge_end has to bear a second call.
    void TearDown() override {
        import_merge_end();
        scene_fixture::TearDown();
    }

    // Numbers the points in their order through the merge begun by the caller. The start value -2
    // is neither a vertex number nor the -1 of a refused point, so an output left unwritten shows
    // in the result.
    std::vector<int32_t> merge_all(const std::vector<point>& pts) {
        std::vector<int32_t> got;
        for (const point& p : pts) {
            int32_t n = -2;
            EXPECT_EQ(import_merge_vertex(p.x, p.y, p.z, &n), 1);
            got.push_back(n);
        }
        return got;
    }

};

// --- merging ---

TEST_F(import_test, bucket_of_the_merge_rule) {
    EXPECT_EQ(import_bucket(0, 0, 0), 0);
    // A coordinate counts in hundredths, and one with its sign bit set goes one further down: -0.0
    // gives 0 - 1 = -1, whose low 13 bits are 8191, and -0.01 gives -1 - 1 = -2, so 8190. A test
    // for "below 0" would miss -0.0.
    EXPECT_EQ(import_bucket(-0.0, 0, 0), 8191);
    EXPECT_EQ(import_bucket(0.01, 0.02, 0.04), 1 | 2 | 4);
    EXPECT_EQ(import_bucket(-0.01, 0, 0), (-1 - 1) & 8191);
    EXPECT_EQ(import_bucket(81.92, 0, 0), 0); // the low 13 bits only
    // Far beyond 32 bits: no overflow, a bucket all the same.
    EXPECT_EQ(import_bucket(3e300, 0, 0), import_bucket(3e300, 0, 0));
    // The bucket indexes a table of 8192 chains, so it must not be negative even for huge
    // coordinates of mixed sign.
    EXPECT_GE(import_bucket(-3e300, 1e15, 2.5e7), 0);
}

// Points merge only when their coordinates compare equal and they share a bucket. There is no
// tolerance: a neighbouring double is a new vertex. As 0 equals -0.0 but their buckets may differ,
// the signed zero cases pin down both outcomes. Numbers run from 0 in order of first appearance.
TEST_F(import_test, merged_numbers_follow_the_merge_rule) {
    struct merge_case {
        const char* what;
        std::vector<point> points;
        std::vector<int32_t> numbers;
    };
    const std::vector<merge_case> cases = {
        {"duplicates take the first number", {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}, {1, 2, 3}}, {0, 1, 0, 1, 0}},
        {"near-duplicates stay apart",
         {{1, 2, 3}, {1.001, 2, 3}, {1, 2, 3.0000001}, {1, std::nextafter(2.0, 3.0), 3}, {1.001, 2, 3}},
         {0, 1, 2, 3, 1}},
        {"+0 and -0 fall in different buckets", {{0, 0, 0}, {-0.0, 0, 0}, {0, 0, 0}, {-0.0, 0, 0}}, {0, 1, 0, 1}},
        {"equal signed zeros in one bucket merge", {{-0.0, 0, 0}, {0, -0.0, 0}, {0, 0, -0.0}}, {0, 0, 0}},
        {"negative points, which crowd one bucket", {{-1, -2, -3}, {-5, 0, 0}, {-1, -2, -3}, {-5, 0, 0}}, {0, 1, 0, 1}},
        {"georeferenced coordinates", {{4.5e9, 5.2e9, 1e12}, {-3e300, 0, 0}, {4.5e9, 5.2e9, 1e12}}, {0, 1, 0}},
    };
    for (const merge_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new merge for each case, so that numbering restarts at 0 and no vertex of the case
        // before can match.
        ASSERT_EQ(import_merge_begin(), 1);
        EXPECT_EQ(merge_all(c.points), c.numbers);
        // The count of stored vertices must be that of the different numbers handed out: five
        // points numbered 0, 1, 0, 1, 0 leave two vertices.
        const std::set<int32_t> distinct(c.numbers.begin(), c.numbers.end());
        EXPECT_EQ(import_vertex_count, static_cast<int32_t>(distinct.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            // A vertex is found by its own number. The comparison of x holds for a merged -0.0
            // too, since it equals the 0 stored first.
            const import_vertex& v = import_vertex_at(c.numbers[i]);
            EXPECT_EQ(v.number, c.numbers[i]);
            EXPECT_EQ(v.x, c.points[i].x);
        }
        import_merge_end();
    }
}

// NaN equals nothing, itself included, so such a point could never be found again, and an infinite
// one would spoil the box. A refusal returns 0, sets the number to -1 and leaves the count and the
// box as they were.
TEST_F(import_test, points_the_database_cannot_hold_are_refused) {
    ASSERT_EQ(import_merge_begin(), 1);
    int32_t n = 7;
    EXPECT_EQ(import_merge_vertex(1, 1, 1, &n), 1);
    for (const point& p : {point{nan, 0, 0}, point{0, nan, 0}, point{0, 0, -nan}, point{inf, 0, 0}, point{0, -inf, 0}}) {
        // Set again for each point, so that the -1 must come from this call and not from the
        // refusal before it.
        n = 7;
        EXPECT_EQ(import_merge_vertex(p.x, p.y, p.z, &n), 0);
        EXPECT_EQ(n, -1);
    }
    // The caller may pass no place for the number; the refusal must not write through the null
    // pointer.
    EXPECT_EQ(import_merge_vertex(nan, nan, nan, nullptr), 0);
    EXPECT_EQ(import_vertex_count, 1);
    EXPECT_EQ(import_bbox_max[0], 1);
    EXPECT_EQ(import_bbox_min[0], 1);
}

TEST_F(import_test, bounding_box_of_the_distinct_points) {
    ASSERT_EQ(import_merge_begin(), 1);
    for (int a = 0; a < 3; ++a) {
        // The empty box is inside out, minimum above maximum, so that the first point sets both
        // ends on every axis.
        EXPECT_EQ(import_bbox_min[a], 1e30);
        EXPECT_EQ(import_bbox_max[a], -1e30);
    }
    merge_all({{1, -2, 3}, {-4, 5, 0}, {2, 0, -6}});
    EXPECT_EQ(import_bbox_min[0], -4);
    EXPECT_EQ(import_bbox_min[1], -2);
    EXPECT_EQ(import_bbox_min[2], -6);
    EXPECT_EQ(import_bbox_max[0], 2);
    EXPECT_EQ(import_bbox_max[1], 5);
    EXPECT_EQ(import_bbox_max[2], 3);
}

// The table must give the numbers of a walk of the bucket chains, across its growth and the store's pages.
TEST_F(import_test, numbers_equal_those_of_the_bucket_chains) {
    // A fixed seed gives the same points on each run. Each axis has 18 values, -0.04 to 0.04 in
    // steps of 0.005 with both zeros, so 8000 points hold many repeats as well as thousands of
    // different vertices.
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> coord(-8, 8);
    std::vector<point> pts;
    for (int i = 0; i < 8000; ++i) {
        auto v = [&] {
            const int c = coord(rng);
            return c == 0 && (rng() & 1) ? -0.0 : c * 0.005; // half-steps of the bucket, signed zeros
        };
        pts.push_back({v(), v(), v()});
    }
    std::vector<std::vector<std::pair<point, int32_t>>> chains(8192);
    std::vector<int32_t> expected;
    int32_t next = 0;
    for (const point& p : pts) {
        auto& chain = chains[static_cast<size_t>(import_bucket(p.x, p.y, p.z))];
        int32_t found = -1;
        // The walk needs no early exit: a point is added only when the chain has no equal one, so
        // at most one entry can match.
        for (const auto& [q, n] : chain)
            if (q.x == p.x && q.y == p.y && q.z == p.z) found = n;
        // The new number goes both into the chain and into found, which the next line records as
        // the expected number.
        if (found < 0) chain.push_back({p, found = next++});
        expected.push_back(found);
    }
    ASSERT_EQ(import_merge_begin(), 1);
    EXPECT_EQ(merge_all(pts), expected);
    EXPECT_EQ(import_vertex_count, next);
}

// Case does not matter and only the last extension counts, so scene.dxf.bak is no DXF. An unknown,
// empty or absent extension gives -1.
TEST_F(import_test, file_types_by_extension) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"scene.DXF", 3}, {"a.gs1", 2}, {"b.Syn", 5}, {"scene.dxf.bak", -1}, {"scene.", -1}, {"plan", -1}, {"x.db", -1}};
    for (const auto& [name, type] : cases) EXPECT_EQ(import_file_type(name), type) << name;
}

// --- the conversion run ---

// A converter in the manner of the real ones: the polygons go through the merge into the polygon file,
// which is spliced into the database after the points.
struct test_converter {
    std::vector<std::vector<point>> polygons;
    std::string lights = "1\n#L\n0 5 0 255 255 255\n";
    bool truncate_database = false;

    // Returns 1 only when every file was written and closed. The polygons go first, because the
    // database states its vertex count ahead of its points and that count is known only after the
    // last merge. Calls need an open merge and the paths set by import_begin.
    int write() {
        fio_stream ply;
        if (!ply.open(import_ply_path.data(), fio_update_truncate)) return 0;
        for (const auto& poly : polygons) {
            std::string line = "o\t0\t" + std::to_string(poly.size()) + "\t";
            for (const point& p : poly) {
                int32_t n;
                if (!import_merge_vertex(p.x, p.y, p.z, &n)) return 0;
                line += std::to_string(n) + " ";
            }
            ply.puts((line + "\n").c_str());
        }
        // Closed before it is read back below, so that buffered text reaches the file and a failed
        // write is noticed here.
        if (!ply.close()) return 0;

        fio_stream db;
        if (!db.open(import_db_path.data(), fio_write_truncate)) return 0;
        db.puts("1\n#\"0\"\ne 100 100 100 0 0 0 0 0 0 0 0 0 6 1\n");
        db.printf("%d # points\n", import_vertex_count);
        for (int32_t i = 0; i < import_vertex_count; ++i) {
            const import_vertex& v = import_vertex_at(i);
            // The second and third coordinates are exchanged on the way into the database; the
            // numbers in the polygon lines are not affected.
            db.printf("%f %f %f\n", v.x, v.z, v.y);
        }
        db.printf("0\n%d # polygons\n", static_cast<int>(polygons.size()));
        fio_stream src;
        if (!src.open(import_ply_path.data(), fio_read_only)) return 0;
        if (!import_copy_stream(src, db)) return 0;
        // Without this last part the database stops after its polygons, which the reader refuses;
        // the failure test uses that.
        if (!truncate_database) db.puts(lights.c_str());
        if (!db.close()) return 0;

        fio_stream opt;
        if (!opt.open(import_opt_path.data(), fio_write_truncate)) return 0;
        opt.printf("# \n-dbfile \"%s\"\n", import_db_path.data());
        return opt.close() ? 1 : 0;
    }
};

// Two unit squares side by side. Their 8 corners hold 6 different points, since (1, 0, 0) and (1,
// 1, 0) belong to both.
const std::vector<std::vector<point>> two_quads = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
    {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}},
};

class import_run_test : public import_test {
protected:
    // The user's database and option file share the drawing's base name, so a conversion that
    // wrote beside its source would overwrite them. The type, source path and size are set by hand
    // because these tests call import_begin directly; 16 is the length of the drawing's text.
    void SetUp() override {
        import_test::SetUp();
        temp.begin();
        write_file("house.dxf", "0\nSECTION\n0\nEOF\n");
        write_file("house.db", users_db);
        write_file("house.opt", users_opt);
        import_type = import_type_dxf;
        text_copy(import_source_path.data(), "house.dxf", 256);
        import_file_size = 16;
    }

    // The user's files are as they were, and nothing else is left in the folder or the temporary one.
    void expect_users_files_whole(const std::string& temp) {
        EXPECT_EQ(read_file("house.db"), users_db);
        EXPECT_EQ(read_file("house.opt"), users_opt);
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (e.path().filename() != "-ERRORS.QVL") names.insert(e.path().filename()); // the alerts' log
        EXPECT_EQ(names,
                  (std::set<std::string>{"house.db", "house.dxf", "house.opt", "quilva0.mes", "quilva0.mnu"}));
        // A run whose import_begin failed gives an empty name, for which the next check would
        // prove nothing.
        EXPECT_FALSE(temp.empty());
        EXPECT_FALSE(exists(temp));
        EXPECT_EQ(import_temp_folder[0], 0);
    }

    // Runs a converter and gives the temporary folder it used.
    std::string run(test_converter& c, int* result) {
        std::string temp;
        if (!import_begin()) {
            *result = 0;
            return temp;
        }
        // Copied before import_finish, which removes the folder and clears its name. import_finish
        // is called whether or not the converter succeeded, since it also cleans up after a
        // failure.
        temp = import_temp_folder.data();
        *result = import_finish(c.write(), import_flag_dxf);
        return temp;
    }

    // What is left over has to be looked at before the guard ends.
    void TearDown() override {
        EXPECT_EQ(temp.left(), std::vector<std::string>{}) << "every import removes its private folder";
        temp.end();
        import_test::TearDown();
    }

    import_temp_guard temp;
    const std::string users_db = "my own database, saved as house\n";
    const std::string users_opt = "-dbfile \"house.db\"\n";
};

TEST_F(import_run_test, a_conversion_is_loaded_and_leaves_the_users_files_alone) {
    test_converter c;
    c.polygons = two_quads;
    int result = 0;
    const std::string temp = run(c, &result);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(alerts().empty());
    ASSERT_EQ(scene_file_count, 1);
    EXPECT_EQ(material_count, 1);
    EXPECT_EQ(vm_last(scene_vertex_array) + 1, 6); // the shared edge merged
    // Each quad is loaded as two triangles, so two quads give four faces.
    EXPECT_EQ(scene_face_count, 4);
    EXPECT_EQ(light_count, 1);
    const scene_file& f = scene_file_table[0];
    EXPECT_EQ(f.kind, SF_DATABASE | SF_DXF);
    // The scene file is named after the drawing, not after the temporary database, which no longer
    // exists by now.
    EXPECT_STREQ(f.name, "house.qvl");
    EXPECT_STREQ(f.save_name, "house.qvl");
    EXPECT_EQ(save_as_needed, 1);
    EXPECT_EQ(scene_opt_name[0], 0);
    EXPECT_EQ(ui_scene_modified, 1);
    EXPECT_EQ(folder_document.path, folder());
    EXPECT_EQ(import_vertex_store, nullptr);
    expect_users_files_whole(temp);
}

TEST_F(import_run_test, the_installer_keeps_the_record_as_read) {
    use_installer();
    test_converter c;
    c.polygons = two_quads;
    int result = 0;
    const std::string temp = run(c, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(scene_file_count, 1);
    EXPECT_EQ(scene_file_table[0].kind, SF_DATABASE | SF_DXF);
    // In the installer the flag stays 0, where the renderer's import sets it to 1.
    EXPECT_EQ(save_as_needed, 0);
    expect_users_files_whole(temp);
}

// Each case must end as if no import had been tried. The skip is the number of writes let through
// before one fails, so 0, 1 and 2 hit the three writes of the converter in turn. fio_op::count
// stands for no injected fault.
TEST_F(import_run_test, a_failed_conversion_loads_nothing_and_leaves_nothing) {
    struct failure {
        const char* what;
        fio_op op;
        int skip;
        bool truncate;
    };
    // The writes: the polygon file's, the database's before the copy, the copy's own; then a database the
    // reader refuses.
    const std::vector<failure> failures = {
        {"the polygon file cannot be written", fio_op::write, 0, false},
        {"the database cannot be written", fio_op::write, 1, false},
        {"the copy of the polygons fails", fio_op::write, 2, false},
        {"the database ends early", fio_op::count, 0, true},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.what);
        test_converter c;
        c.polygons = two_quads;
        c.truncate_database = f.truncate;
        ASSERT_EQ(import_begin(), 1);
        const std::string temp = import_temp_folder.data();
        // Set only after import_begin, so that the skip counts the converter's own writes.
        if (f.op != fio_op::count) fio_fail(f.op, f.skip);
        const int result = import_finish(c.write(), import_flag_dxf);
        fio_clear_faults();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(scene_file_count, 0);
        EXPECT_EQ(material_count, 0);
        // The shortened database is refused after its points have been read, so the vertices must
        // be taken back too.
        EXPECT_EQ(vm_last(scene_vertex_array), -1);
        EXPECT_EQ(save_as_needed, 0);
        EXPECT_EQ(ui_scene_modified, 0);
        expect_users_files_whole(temp);
    }
}

TEST_F(import_run_test, a_source_the_scanner_cannot_open_gives_alert_10) {
    text_copy(import_source_path.data(), "gone.dxf", 256);
    EXPECT_EQ(import_begin(), 0);
    EXPECT_EQ(alerts(), std::vector<int>{10});
    EXPECT_EQ(import_temp_folder[0], 0);
    EXPECT_EQ(import_vertex_store, nullptr);
}

TEST_F(import_run_test, an_empty_source_gives_alert_5_and_a_failed_import) {
    write_file("empty.dxf", "");
    text_copy(import_source_path.data(), "empty.dxf", 256);
    EXPECT_EQ(import_begin(), 0);
    EXPECT_EQ(alerts(), std::vector<int>{5});
    EXPECT_EQ(import_temp_folder[0], 0);
    EXPECT_EQ(import_vertex_store, nullptr);
    EXPECT_EQ(g_scanner.fd, -1) << "the source is closed again";
}

TEST_F(import_run_test, copy_stream_splices_the_whole_rest) {
    std::string big;
    // Counting numbers never repeat a stretch of text, so a block lost, doubled or out of order
    // shows in the comparison. The head and tail show that the copy starts and stops at the
    // stream's position.
    for (int i = 0; big.size() < 70000; ++i) big += std::to_string(i) + " ";
    write_file("src.txt", big);
    fio_stream src, dst;
    ASSERT_TRUE(src.open("src.txt", fio_read_only));
    ASSERT_TRUE(dst.open("dst.txt", fio_write_truncate));
    dst.puts("head\n");
    EXPECT_EQ(import_copy_stream(src, dst), 1);
    dst.puts("tail\n");
    ASSERT_TRUE(dst.close());
    EXPECT_EQ(read_file("dst.txt"), "head\n" + big + "tail\n");
    std::filesystem::remove("src.txt");
    std::filesystem::remove("dst.txt");
}

// --- the driver ---

TEST_F(import_run_test, convert_measures_the_source_and_names_the_render_output) {
    // The only dot is in the folder's name, so the extension must be looked for behind the last
    // slash: the output is dir.v2/plan.tga, not dir.tga.
    make_folder("dir.v2");
    write_file("dir.v2/plan", "12345");
    ASSERT_EQ(chmod("dir.v2/plan", 0444), 0);
    EXPECT_EQ(import_convert("dir.v2/plan", import_type_dxf), 0);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(import_file_size, 5); // a read-only source is measured, not refused
    EXPECT_STREQ(import_source_path.data(), "dir.v2/plan");
    EXPECT_STREQ(cur_render_settings.name.data(), "dir.v2/plan.tga");
    EXPECT_EQ(import_type, import_type_dxf);

    // A DXF returns 0 here without an alert, as nothing is converted in this call. The missing
    // file below returns 0 as well, so only alert 10 tells the two apart.
    EXPECT_EQ(import_convert("house.dxf", import_type_dxf), 0);
    EXPECT_STREQ(cur_render_settings.name.data(), "house.tga");

    EXPECT_EQ(import_convert("missing.dxf", import_type_dxf), 0);
    EXPECT_EQ(alerts(), std::vector<int>{10});
    EXPECT_FALSE(exists("missing.dxf")); // measuring creates nothing
    std::filesystem::remove_all("dir.v2");
}

} // namespace
