// The library's folder scan over 2000 generated shader files against a plain folder walk reading the first
// 64 bytes of each and taking the label from them. Both find the same shaders, checked before timing; the
// scan also looks every name up in the list and copies it into the pool, as the library keeps it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/program.h"
#include "materials/shader_library.h"
#include "support/ratio_reporter.h"
#include "bench/support/scratch_folder.h"

namespace {

constexpr int shader_files = 2000;
std::string g_folder;

void write_library(const std::string& folder) {
    std::ofstream(folder + "/" + lib_list_name) << "0\n> \"Stone\"\n \"granite.qsd\" \"Granite\"\n";
    for (int i = 0; i < shader_files; ++i) {
        const std::string name = "shader" + std::to_string(i);
        std::ofstream f(folder + "/" + name + ".qsd");
        f << "!\"" << name << "\" \"Label " << i << "\"\n";
        // A body of the size a small shader has, which neither side reads.
        for (int line = 0; line < 40; ++line) f << "  t 1 0.5 0.5 0.5 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
        // Other files a shaders folder holds.
        if (i % 4 == 0) std::ofstream(folder + "/" + name + ".prw") << "preview";
    }
}

void load_list() {
    lib_free();
    lib_read_list();
}

void folder_scan(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        load_list();
        state.ResumeTiming();
        lib_scan_folder();
        benchmark::DoNotOptimize(lib_categories[size_t(lib_category_count)].entry_count);
    }
    state.counters["shaders"] = lib_categories[size_t(lib_category_count)].entry_count;
}

// The label of a shader whose first 64 bytes hold "!"name" "label"", else empty.
std::vector<std::string> plain_walk() {
    std::vector<std::string> labels;
    for (const auto& e : std::filesystem::directory_iterator(g_folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".qsd") != 0) continue;
        const int fd = ::open(e.path().c_str(), O_RDONLY);
        if (fd < 0) continue;
        char head[65];
        const ssize_t n = ::read(fd, head, 64);
        ::close(fd);
        if (n <= 0 || head[0] != '!') continue;
        head[n] = 0;
        const char* q = head;
        for (int skip = 0; skip < 3 && q; ++skip) q = std::strchr(q + 1, '"');
        const char* end = q ? std::strchr(q + 1, '"') : nullptr;
        if (end) labels.emplace_back(q + 1, end);
    }
    return labels;
}

void plain_folder_walk(benchmark::State& state) {
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::string> labels = plain_walk();
        found = labels.size();
        benchmark::DoNotOptimize(labels.data());
    }
    state.counters["shaders"] = double(found);
}

BENCHMARK(folder_scan)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_folder_walk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    profile_fill_renderer();
    const bench_scratch_folder scratch;
    if (scratch.path().empty()) return 1;
    g_folder = scratch.path();
    folder_init();
    write_library(g_folder);
    folder_shaders = folder_rec{g_folder, 0, true};
    load_list();
    lib_scan_folder();
    const int32_t scanned = lib_categories[size_t(lib_category_count)].entry_count;
    const size_t walked = plain_walk().size();
    std::printf("%d shader files: the scan adds %d, the plain walk finds %zu\n", shader_files, scanned, walked);
    if (scanned != shader_files || walked != size_t(shader_files)) return 1;
    const int rc = run_with_ratios(argc, argv, {{"folder_scan", "plain_folder_walk"}});
    lib_free();
    return rc;
}
