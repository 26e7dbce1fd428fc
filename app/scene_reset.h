// Forgetting the scene (only what the import and the tests need so far).
#pragma once

// Forgets the whole scene: the objects and their trees, the lights and scene files, the queued maps;
// the scene arrays are made anew and empty, and scene_face_count is -1.
void app_scene_reset();
