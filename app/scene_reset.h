// Forgetting the scene, and the new empty scene that the command-file runs start from (only what the
// loading of scene files needs so far: the view, the background and the caches come with their owners).
#pragma once

// Forgets the whole scene: the objects with their trees and shader graphs, the textures, the lights and
// scene files, the viewpoints, the fog and fog boxes, the option file's name; the scene arrays are made
// anew and empty, scene_face_count is -1 and the start-up folder is the document folder again.
void app_scene_reset();
// The reset, then an empty visibility pass and the background mode (31).
void app_scene_new();
// Throws away the per-pixel results of the last visible-surface pass before the next: every material's mask
// and its on-screen flag and stamp, and the hit records with a fresh swap file for them.
void app_discard_hit_records();
// Command 3 (a stand-in until the command is built: the call is only recorded).
void cmd_close_scene();
