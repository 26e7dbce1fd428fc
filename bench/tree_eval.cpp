// The texture-tree evaluation per call by node kind, each against a leaf's evaluation in the same run (the
// least a call costs): a checker, a smoothed sphere, plane and cylinder image maps with bumps over a
// 256 x 256 picture, and a turbulent node; and the five octaves of turbulence alone.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/run.h"
#include "core/folders.h"
#include "core/memory.h"
#include "core/paged_array.h"
#include "core/program.h"
#include "images/image_file.h"
#include "render/ray.h"
#include "shading/noise.h"
#include "shading/texture.h"
#include "shading/tree_eval.h"
#include "support/bench_picture.h"
#include "support/ratio_reporter.h"

namespace {

// The fixture builds the rays and one tree per node kind once, and the benchmarks share them. Each
// iteration evaluates every ray, so a reported time covers 16384 calls: 1000 microseconds are
// about 61 ns a call.
constexpr int points = 1 << 14;
constexpr int side = 256;

// The letter given to tree_new_node must fit the type of the cast, here and in the builders below,
// since static_cast checks nothing.
tree_leaf* leaf(rgb_triple d) {
    auto* e = static_cast<tree_leaf*>(tree_new_node('e'));
    e->shade.diffuse = d;
    e->shade.flags = SHADE_DIFFUSE;
    return e;
}

// One child is pure red and the other pure blue, both at 200, so evaluate adds the same 200
// whichever cell a hit falls in. cell_inv holds the reciprocals of cell and must change with it.
tree_checker* checker() {
    auto* c = static_cast<tree_checker*>(tree_new_node('c'));
    c->child = leaf({200, 0, 0});
    c->child2 = leaf({0, 0, 200});
    c->cell = {1, 1, 1};
    c->cell_inv = {1, 1, 1};
    return c;
}

// Reworks a plain checker: cells of 2, so the inverse is 0.5 and the half span 1.
tree_checker* smoothed_sphere() {
    tree_checker* c = checker();
    c->region = 1;
    c->smoothed = 1;
    c->cell = {2, 2, 2};
    c->cell_inv = {0.5, 0.5, 0.5};
    c->half_span = {1, 1, 1};
    for (region_table& t : c->table) {
        t.count = 25;
        t.values = static_cast<float*>(mem_alloc(25 * sizeof(float)));
        // The values rise as a square from 0 to 1, since 24 * 24 is 576; entry 12 is 144 / 576 =
        // 0.25.
        for (int i = 0; i < 25; ++i) t.values[i] = static_cast<float>(i * i) / 576;
    }
    return c;
}

// The fixture passes projection 8 for the tree timed as the plane and 1 for the one timed as the
// cylinder; all else is equal, so the two times differ by the projection alone.
tree_map* bumped_map(int32_t texture, int32_t projection) {
    auto* m = static_cast<tree_map*>(tree_new_node('m'));
    m->texture = texture;
    // The hits spread over 8 units in x and y while the map is 3 wide, so repeating in both
    // directions matters for hits beyond a single tile.
    m->map_flags = MAP_REPEAT_U | MAP_REPEAT_V | MAP_NO_TEXREF;
    m->projection = projection;
    m->normal = {0, 0, 1};
    // The rotated axes equal the plain ones, so the map lies unturned, facing along z as the rays'
    // normals roughly do.
    m->rot_u = m->u_axis = {1, 0, 0};
    m->rot_v = m->v_axis = {0, 1, 0};
    m->size_u = m->size_v = 3;
    m->bump = 1.5;
    m->child = leaf({10, 10, 10});
    return m;
}

// The child is a checker of its own, so this time includes a checker's evaluation on top of the
// turbulence.
tree_turbulent* turbulence() {
    auto* t = static_cast<tree_turbulent*>(tree_new_node('t'));
    t->scale = {3, 3, 3};
    t->amplitude = 0.2;
    t->child = checker();
    return t;
}

struct eval_fixture {
    std::string folder;
    int32_t texture = -1;
    std::vector<ray> rays;
    // The positions are the numbers the tree_eval benchmarks pass to evaluate. No node is shared
    // between trees, which lets main free each one by itself.
    tree_node* trees[6] = {};

    eval_fixture() {
        char tmpl[] = "/tmp/quilvar-bench-XXXXXX";
        const char* made = mkdtemp(tmpl);
        // The picture is written and loaded by its bare name, so the scratch folder must be the
        // working folder before either happens.
        if (!made || chdir(made) != 0) std::abort();
        folder = made;
        folder_init();
        vm_init(nullptr);
        main_swap = vm_swap_open();
        img_init();
        bench_write_picture("bench.tga", side);
        texture = tex_add("bench.tga", 0, made);
        if (!tex_load(texture)) std::abort();

        // Hit points over a few cells, with normals near the maps' axis (faces that face it, and the
        // slopes of a cylinder).
        std::mt19937_64 gen(3);
        std::uniform_real_distribution<double> u(-1, 1);
        for (int k = 0; k < points; ++k) {
            ray r{};
            r.hit = {4 * u(gen), 4 * u(gen), 4 * u(gen)};
            // The tilt in x and y is at most 0.4 each against 1 in z, so a normal leans less than
            // about 30 degrees from the axis.
            vec3 n{0.4 * u(gen), 0.4 * u(gen), 1};
            vec3_normalize(n);
            r.normal = n;
            rays.push_back(r);
        }
        trees[0] = leaf({100, 100, 100});
        trees[1] = checker();
        trees[2] = smoothed_sphere();
        trees[3] = bumped_map(texture, 8);
        trees[4] = bumped_map(texture, 1);
        trees[5] = turbulence();
    }
};

// Built on the first call, which main makes after profile_fill_renderer and before the benchmarks
// start.
eval_fixture& fixture() {
    static eval_fixture f;
    return f;
}

// Each call on its own copy of the ray: maps bend the normal.
void evaluate(benchmark::State& state, int tree) {
    eval_fixture& f = fixture();
    tree_node* root = f.trees[tree];
    int64_t sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const ray& base : f.rays) {
            // The copy is part of every tree's time, the leaf's included, so the ratios compare
            // like with like. The result is read while the copy still exists.
            ray r = base;
            const shading* s = tree_eval(&r, root);
            sum += s->diffuse.red + s->diffuse.blue;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}

void tree_eval_leaf(benchmark::State& s) { evaluate(s, 0); }
void tree_eval_checker(benchmark::State& s) { evaluate(s, 1); }
void tree_eval_smoothed_sphere(benchmark::State& s) { evaluate(s, 2); }
void tree_eval_map_plane_bump(benchmark::State& s) { evaluate(s, 3); }
void tree_eval_map_cylinder_bump(benchmark::State& s) { evaluate(s, 4); }
void tree_eval_turbulence(benchmark::State& s) { evaluate(s, 5); }

void noise_turbulence_alone(benchmark::State& state) {
    eval_fixture& f = fixture();
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        // The factor 3 is the number the turbulent node has as its scale; change them together to
        // keep the comparison with tree_eval_turbulence fair.
        for (const ray& r : f.rays) sum += noise_turbulence(r.hit.x * 3, r.hit.y * 3, r.hit.z * 3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points);
}

BENCHMARK(tree_eval_leaf)->Unit(benchmark::kMicrosecond);
BENCHMARK(tree_eval_checker)->Unit(benchmark::kMicrosecond);
BENCHMARK(tree_eval_smoothed_sphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(tree_eval_map_plane_bump)->Unit(benchmark::kMicrosecond);
BENCHMARK(tree_eval_map_cylinder_bump)->Unit(benchmark::kMicrosecond);
BENCHMARK(tree_eval_turbulence)->Unit(benchmark::kMicrosecond);
BENCHMARK(noise_turbulence_alone)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    fixture();
    const int rc = run_with_ratios(argc, argv,
                                   {{"tree_eval_checker", "tree_eval_leaf"},
                                    {"tree_eval_smoothed_sphere", "tree_eval_leaf"},
                                    {"tree_eval_map_plane_bump", "tree_eval_leaf"},
                                    {"tree_eval_map_cylinder_bump", "tree_eval_leaf"},
                                    {"tree_eval_turbulence", "tree_eval_leaf"},
                                    {"tree_eval_turbulence", "noise_turbulence_alone"}});
    // The trees go first, then the textures that the map nodes refer to by index, then the paged
    // memory, and the folder last. The exit code is held until all of this is done.
    for (tree_node* t : fixture().trees) tree_free(t);
    tex_free_all();
    vm_shutdown();
    std::filesystem::remove_all(fixture().folder);
    return rc;
}
