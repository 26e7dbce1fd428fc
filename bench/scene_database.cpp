// Loading a generated scene database of 200978 faces (quadrilaterals, each cut in two), against reading
// the same numbers with the standard library alone (std::from_chars the peer, strtod beside it); cutting
// polygons of 10000 and 100000 vertices, against the plain cutter (on the smaller one only: it takes a pass
// over the whole contour for every triangle); an outline of 640000 points, half of them amid straight
// edges, with a hole touching it, against the same outline alone and against the GLU tessellator where it
// is installed; and linking 80000 faces to one vertex, against linking them to vertices of 8 faces each
// (no chain at all). The faces made again from corners in memory show what the faces alone cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/scene/tri_reference.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "scene/db_reader.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "scene/triangulate.h"
#include "support/ratio_reporter.h"
#include "bench/support/scratch_folder.h"

#ifdef QUILVAR_BENCH_GLU
#include <GL/glu.h>
#endif

namespace {

// 318 points a side give 101124 vertices and 317 x 317 = 100489 quadrilaterals, which make 200978
// triangles.
constexpr int grid = 318; // 317 x 317 quadrilaterals
std::string g_folder, g_file;
int64_t g_faces = 0;

// Builds the whole text in memory and writes it with one call: two materials, the vertices, the
// quadrilaterals, then one light. Both counts are computed from grid, so they match the lines the
// loops add. The benchmarks that read the file need this to have run first.
void write_database() {
    std::string text = "#bench\n2\n#\"floor\"\ne 200 200 200 0 0 0 0 0 0 0 0 0 6 1\n#\"roof\"\ne 90 90 90 0 0 0 0 0 0 0 0 0 6 1\n";
    char line[128];
    text += std::to_string(grid * grid) + "\n";
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) {
            double h = std::sin(i * 0.05) * std::cos(j * 0.07) * 40;
            std::snprintf(line, sizeof line, "%f\t%f\t%f\n", i * 25.0, h, j * 25.0);
            text += line;
        }
    const int cells = (grid - 1) * (grid - 1);
    text += "0\n" + std::to_string(cells) + "\n";
    for (int i = 0; i + 1 < grid; ++i)
        for (int j = 0; j + 1 < grid; ++j) {
            // Vertex (i, j) was written at position i * grid + j, counted from 0. For i = 1, j = 2
            // the corners are 320, 321, 639 and 638, which goes round the cell without crossing.
            int a = i * grid + j;
            std::snprintf(line, sizeof line, "%c\t%d\t4\t%d %d %d %d\n", (i + j) % 2 ? 'p' : 'o', (i + j) % 2, a,
                          a + 1, a + grid + 1, a + grid);
            text += line;
        }
    text += "1\n#sun\n0 5000 0 255 255 255 0 0 0 0 0\n";
    int fd = fio_open(g_file.c_str(), fio_write_truncate);
    // Closing is checked too, since a failed write may be reported only then. Without the file
    // there is nothing to read, so the program ends here.
    if (fd < 0 || !fio_write_all(fd, text.data(), text.size()) || fio_close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", g_file.c_str());
        std::exit(1);
    }
}

// Returns the scene to empty so that the next load numbers its materials, vertices and faces from
// 0 again. Without it, each iteration would add to the scene left by the last.
void forget_scene() {
    // The trees are freed while material_count still bounds the table; once it is 0 they could not
    // be found.
    for (int32_t i = 0; i < material_count; ++i) tree_free(material_table[i].tree);
    material_count = 0;
    material_face_counts.fill(0);
    scene_file_count = 0;
    vm_set_last(scene_vertex_array, -1);
    vm_set_last(scene_face_array, -1);
    vm_set_last(vertex_block_array, -1);
}

void database_reading(benchmark::State& state) {
    for (auto _ : state) {
        db_read_file(g_file.c_str());
        g_faces = scene_face_count;
        state.PauseTiming();
        forget_scene();
        state.ResumeTiming();
    }
    // This counter kind multiplies by the iterations and divides by the time, so it is given the
    // faces of one iteration.
    state.counters["faces_per_second"] = benchmark::Counter(static_cast<double>(g_faces), benchmark::Counter::kIsIterationInvariantRate);
}

// Returns an empty string when the file cannot be opened: the loop tests f before reading. Callers
// load the text before their timed loops, so disk reading is not in their figures, unlike in
// database_reading.
std::string file_text() {
    std::string text;
    FILE* f = std::fopen(g_file.c_str(), "rb");
    char block[65536];
    for (size_t n; f && (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    if (f) std::fclose(f);
    return text;
}

// The numbers of the same file read with strtod and nothing kept: what any reader must at least spend.
void numbers_only(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.c_str();
        while (*p) {
            // Digits and minus signs start a number; other characters are stepped over one at a
            // time. Each minus sign in this file stands before a digit, so strtod moves p forward.
            // A lone one would leave end at p and the loop would not advance.
            if ((*p >= '0' && *p <= '9') || *p == '-') {
                char* end;
                sum += std::strtod(p, &end);
                p = end;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The same numbers read with std::from_chars, the fastest parser at hand: the peer.
void numbers_from_chars(benchmark::State& state) {
    const std::string text = file_text();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            if ((*p >= '0' && *p <= '9') || *p == '-') {
                double v = 0;
                // from_chars needs the end of the text, not a closing zero byte. When it finds no
                // number it returns p itself, and p then moves one character on.
                const char* next = std::from_chars(p, end, v).ptr;
                sum += v;
                p = next > p ? next : p + 1;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Returns n points around the origin in the plane y = 0, by rising angle, so the contour does not
// cross itself. The radius swings between 1e7 and 1.3e7 in 97 waves, which bends the contour
// inwards between the crests.
std::vector<vec3> wavy_star(int n) {
    std::vector<vec3> out;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = 1e7 * (1 + 0.3 * (0.5 + 0.5 * std::sin(97 * t)));
        out.push_back({r * std::cos(t), 0, r * std::sin(t)});
    }
    return out;
}

void triangulating(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vec3> pos = wavy_star(n);
    // A contour of n vertices without holes cuts into n - 2 triangles: 10000 vertices give 9998,
    // or 29994 of the 30000 places.
    std::vector<int32_t> out(static_cast<size_t>(n) * 3);
    int32_t t = 0;
    for (auto _ : state) {
        heap_vector<tri_list> contours(1);
        for (int i = 0; i < n; ++i) contours[0].push_back(i);
        t = tri_triangulate(contours, pos, out);
    }
    tri_free_work();
    state.counters["triangles"] = t;
    state.counters["vertices_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

void plain_cutter(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<vec3> pos = wavy_star(n);
    size_t t = 0;
    for (auto _ : state) {
        heap_vector<tri_list> contours(1);
        for (int i = 0; i < n; ++i) contours[0].push_back(i);
        t = ref_triangulate(contours, pos).size() / 3;
    }
    state.counters["triangles"] = static_cast<double>(t);
    state.counters["vertices_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

// A wavy outline of n points: n / 2 corners, each followed by the midpoint of its edge; and a small
// triangular hole with one corner on the first edge.
struct touching_polygon {
    std::vector<vec3> pos;
    // The hole's points follow the outline's in pos, so outline is also the index of the first
    // hole point.
    int32_t outline = 0, hole = 0;
};

touching_polygon make_touching(int n) {
    touching_polygon t;
    const std::vector<vec3> corners = wavy_star(n / 2);
    for (size_t i = 0; i < corners.size(); ++i) {
        // The modulo joins the last corner back to the first. With n = 640000 there are 320000
        // corners and as many midpoints; an odd n would give n - 1 points.
        const vec3 &p = corners[i], &q = corners[(i + 1) % corners.size()];
        t.pos.push_back(p);
        t.pos.push_back({(p.x + q.x) / 2, 0, (p.z + q.z) / 2});
    }
    t.outline = static_cast<int32_t>(t.pos.size());
    // pos[1] is already the midpoint of the first edge, so halfway between it and pos[0] is a
    // quarter along that edge. The point is on the edge up to rounding and is not a vertex of the
    // outline.
    const vec3 e{(t.pos[0].x + t.pos[1].x) / 2, 0, (t.pos[0].z + t.pos[1].z) / 2};
    const double r = std::hypot(e.x, e.z), ux = e.x / r, uz = e.z / r;
    t.pos.push_back(e);
    t.pos.push_back({e.x - 30 * ux - 10 * uz, 0, e.z - 30 * uz + 10 * ux});
    t.pos.push_back({e.x - 30 * ux + 10 * uz, 0, e.z - 30 * uz - 10 * ux});
    t.hole = 3;
    return t;
}

void cut_touching(benchmark::State& state, bool with_hole) {
    const touching_polygon poly = make_touching(static_cast<int>(state.range(0)));
    // With one hole, a polygon of V points cuts into V triangles (V + 2 - 2). Here that is 640003,
    // or 1920009 indices, and 12 places remain.
    std::vector<int32_t> out(poly.pos.size() * 3 + 12);
    int32_t t = 0;
    for (auto _ : state) {
        heap_vector<tri_list> contours(with_hole ? 2 : 1);
        for (int32_t i = 0; i < poly.outline; ++i) contours[0].push_back(i);
        if (with_hole)
            for (int32_t i = 0; i < poly.hole; ++i) contours[1].push_back(poly.outline + i);
        t = tri_triangulate(contours, poly.pos, out);
    }
    tri_free_work();
    state.counters["triangles"] = t;
    state.counters["points_per_second"] =
        benchmark::Counter(static_cast<double>(poly.outline), benchmark::Counter::kIsIterationInvariantRate);
}

void cutting_outline(benchmark::State& state) { cut_touching(state, false); }
void cutting_touching_hole(benchmark::State& state) { cut_touching(state, true); }

#ifdef QUILVAR_BENCH_GLU
struct glu_count {
    int64_t vertices = 0;
    std::vector<std::array<GLdouble, 3>> made; // points the tessellator adds where edges meet
};

void glu_touching_hole(benchmark::State& state) {
    const touching_polygon poly = make_touching(static_cast<int>(state.range(0)));
    std::vector<std::array<GLdouble, 3>> coords;
    for (const vec3& p : poly.pos) coords.push_back({p.x, p.y, p.z});
    GLUtesselator* tess = gluNewTess();
    using callback = void (*)();
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA,
                    reinterpret_cast<callback>(+[](void*, void* data) { ++static_cast<glu_count*>(data)->vertices; }));
    // An empty edge-flag callback still has an effect: with one registered, GLU emits separate
    // triangles, no fans or strips. The division of the vertices by 3 below depends on it.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<callback>(+[](GLboolean, void*) {}));
    // GLU calls this where edges cross or points merge, and needs a vertex back through out.
    // Without the callback it reports an error in such a case.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<callback>(+[](GLdouble c[3], void*[4], GLfloat[4], void** out, void* data) {
                        auto* g = static_cast<glu_count*>(data);
                        g->made.push_back({c[0], c[1], c[2]});
                        *out = g->made.back().data();
                    }));
    gluTessNormal(tess, 0, 1, 0);
    glu_count count;
    for (auto _ : state) {
        count = {};
        // GLU keeps the addresses handed out by the combine callback until the polygon ends, so
        // made must not move its elements. The reserve holds for 64 added points, and is repeated
        // because the assignment above replaces the vector.
        count.made.reserve(64);
        gluTessBeginPolygon(tess, &count);
        gluTessBeginContour(tess);
        for (int32_t i = 0; i < poly.outline; ++i) gluTessVertex(tess, coords[i].data(), coords[i].data());
        gluTessEndContour(tess);
        gluTessBeginContour(tess);
        for (int32_t i = poly.outline; i < poly.outline + poly.hole; ++i)
            gluTessVertex(tess, coords[i].data(), coords[i].data());
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
    }
    gluDeleteTess(tess);
    state.counters["triangles"] = static_cast<double>(count.vertices / 3);
    state.counters["points_per_second"] =
        benchmark::Counter(static_cast<double>(poly.outline), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(glu_touching_hole)->Arg(640000)->Unit(benchmark::kMillisecond);
#endif

// Faces linked to vertices, as a database of them loads: all on one vertex, or eight on each.
void link_faces(benchmark::State& state, int32_t faces_per_vertex) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        forget_scene();
        scene_vertex v{};
        v.faces.fill(-1);
        v.next_block = v.last_block = -1;
        // n must divide evenly, or the last faces would name a vertex that was not appended. 80000
        // faces at 8 a vertex need 10000 vertices.
        for (int32_t i = 0; i < n / faces_per_vertex; ++i) vm_append_copy(scene_vertex_array, &v);
        state.ResumeTiming();
        // Bare face numbers are linked and scene_face_array stays empty, so the time is that of
        // linking. At 8 a vertex, face 17 goes to vertex 2.
        for (int32_t f = 0; f < n; ++f) db_link_vertex_facet(f, f / faces_per_vertex);
    }
    forget_scene();
    state.counters["links_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

void linking_a_fan(benchmark::State& state) { link_faces(state, state.range(0)); }
void linking_spread(benchmark::State& state) { link_faces(state, vertex_face_slots); }

// The same faces made again from their corners in memory, with no text read: what the faces themselves
// cost (normal, plane, projected area, two corner angles, three links each), beside the whole read.
void facets_only(benchmark::State& state) {
    forget_scene();
    db_read_file(g_file.c_str());
    struct corner_triple {
        int32_t object, a, b, c;
        uint8_t smooth;
        vec3 P, Q, R;
    };
    std::vector<corner_triple> faces;
    auto pos = [](int32_t v) { return vm_elem<scene_vertex>(scene_vertex_array, v)->pos; };
    for (int32_t f = 0; f < scene_face_count; ++f) {
        const scene_face x = *vm_elem<scene_face>(scene_face_array, f);
        faces.push_back({x.material, x.v[0], x.v[1], x.v[2], static_cast<uint8_t>((x.flags & FACE_SMOOTH) != 0),
                         pos(x.v[0]), pos(x.v[1]), pos(x.v[2])});
    }
    for (auto _ : state) {
        state.PauseTiming();
        // forget_scene cannot serve here: it would drop the vertices that the stored corner
        // numbers refer to. Faces and blocks go, the vertices stay.
        vm_set_last(scene_face_array, -1);
        vm_set_last(vertex_block_array, -1);
        for (int32_t v = 0; v <= vm_last(scene_vertex_array); ++v) {
            scene_vertex* x = vm_elem<scene_vertex>(scene_vertex_array, v);
            // Links left from the previous iteration would make the vertices' chains longer every
            // time round.
            x->faces.fill(-1);
            x->next_block = x->last_block = -1;
        }
        state.ResumeTiming();
        for (const corner_triple& t : faces)
            db_add_facet(t.object, t.a, t.b, t.c, t.P, t.Q, t.R, t.smooth);
    }
    forget_scene();
    state.counters["faces_per_second"] =
        benchmark::Counter(static_cast<double>(faces.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(database_reading)->Unit(benchmark::kMillisecond);
BENCHMARK(facets_only)->Unit(benchmark::kMillisecond);
BENCHMARK(numbers_from_chars)->Unit(benchmark::kMillisecond);
BENCHMARK(numbers_only)->Unit(benchmark::kMillisecond);
BENCHMARK(triangulating)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_cutter)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(cutting_outline)->Arg(640000)->Unit(benchmark::kMillisecond);
BENCHMARK(cutting_touching_hole)->Arg(640000)->Unit(benchmark::kMillisecond);
BENCHMARK(linking_a_fan)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(linking_spread)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    const bench_scratch_folder scratch;
    if (scratch.path().empty()) return 1;
    g_folder = scratch.path();
    g_file = "bench.db";
    folder_init();
    write_database();
    vm_init(nullptr);
    // One swap file backs all three arrays. They must exist before the benchmarks run, since
    // reading and forget_scene both use them.
    swap_file* swap = vm_swap_open();
    scene_vertex_array = vm_create(1000, sizeof(scene_vertex), swap);
    scene_face_array = vm_create(1000, sizeof(scene_face), swap);
    vertex_block_array = vm_create(100, sizeof(vertex_facet_block), swap);
    db_angle_table_init();

    // Ten times the vertices separate the two triangulating sizes: a ratio near 10 means time in
    // proportion to size, while quadratic growth would give about 100.
    int rc = run_with_ratios(argc, argv,
                             {{"database_reading", "numbers_from_chars", 2},
                              {"database_reading", "numbers_only"},
                              {"facets_only", "numbers_from_chars"},
                              {"triangulating/100000", "triangulating/10000"},
                              {"plain_cutter/10000", "triangulating/10000"},
                              {"cutting_touching_hole/640000", "cutting_outline/640000"},
                              {"cutting_touching_hole/640000", "glu_touching_hole/640000"},
                              {"linking_a_fan/80000", "linking_spread/80000"}});
    vm_shutdown();
    return rc;
}
