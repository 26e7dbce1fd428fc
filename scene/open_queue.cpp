#include "scene/open_queue.h"

#include "core/memory.h"
#include "core/strings.h"
#include "scene/db_reader.h"
#include "scene/import.h"

scene_queue_rec scene_queue;

void opt_queue_scene_file(const char* name) {
    if (!name || scene_queue.count >= scene_queue_max) return;
    for (int i = 0; i < scene_queue.count; ++i)
        if (text_compare_nocase(scene_queue.names[i], name) == 0) return;
    scene_queue.names[scene_queue.count++] = text_dup(name);
}

int opt_confirm_replace_scene(int) { return 1; }

void opt_load_queued_scenes() {
    std::array<char*, scene_queue_max> imports{};
    int import_count = 0;
    const int count = scene_queue.count;
    for (int i = 0; i < count; ++i) {
        char* name = scene_queue.names[i];
        scene_queue.names[i] = nullptr;
        if (import_file_type(name) < 0) {
            db_read_file(name);
            mem_free(name);
        } else {
            imports[import_count++] = name;
        }
    }
    scene_queue.count = 0;
    for (int i = 0; i < import_count; ++i) {
        import_convert(imports[i], import_file_type(imports[i]));
        mem_free(imports[i]);
    }
}

void opt_reload_background_images() {}
