// A benchmark's scratch working folder, made and entered at the start and removed with what the run wrote
// in it at the end; and the renderer's empty scene arrays on the paged memory, for the benchmarks that
// build their own scene.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/run.h"
#include "core/folders.h"
#include "core/paged_array.h"
#include "scene/scene_model.h"

class bench_scratch_folder {
public:
    bench_scratch_folder() {
        char name[] = "/tmp/quilvar-bench-XXXXXX";
        if (mkdtemp(name) && chdir(name) == 0) path_ = name;
    }
    ~bench_scratch_folder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    bench_scratch_folder(const bench_scratch_folder&) = delete;
    bench_scratch_folder& operator=(const bench_scratch_folder&) = delete;
    // Empty when it could not be made or entered.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The folders known, the paged memory started and the scene arrays allocated, empty.
inline void bench_empty_scene() {
    folder_init();
    vm_init(nullptr);
    app_alloc_scene_arrays();
    db_angle_table_init();
}
