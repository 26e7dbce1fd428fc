#include "scene/open_queue.h"

#include "core/strings.h"

scene_queue_rec scene_queue;

void opt_queue_scene_file(const char* name) {
    if (!name || scene_queue.count >= scene_queue_max) return;
    for (int i = 0; i < scene_queue.count; ++i)
        if (text_compare_nocase(scene_queue.names[i], name) == 0) return;
    scene_queue.names[scene_queue.count++] = text_dup(name);
}
