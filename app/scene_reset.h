// Forgetting the scene: the reset that returns every scene-dependent part of the program to its start
// state, the new empty scene that the command-file runs start from, and command 3, which offers to save
// unsaved changes first.
#pragma once

// Forgets the whole scene: the objects with their trees and shader graphs, the textures and maps, the
// lights and scene files, the viewpoints (given their default names), the zoom, the scene's extent, the
// fog and fog boxes, the clipboard, the option file's name; the view and render settings are the defaults,
// the scene arrays are made anew and empty on a fresh swap file, scene_face_count is -1 and the start-up
// folder is the document folder again. The render window is not redrawn. An array still on the main swap
// file once the scene's are gone ends the program ("Liberation impossible").
void app_scene_reset();
// The reset, then an empty visibility pass and the background mode (31).
void app_scene_new();
// Throws away the per-pixel results of the last visible-surface pass before the next: every material's mask
// and its on-screen flag and stamp, and the hit records with a fresh swap file for them.
void app_discard_hit_records();
// Command 3: closes the scene (the reset, an empty pass, the background mode), asking first (question 8,
// without waiting) when it has unsaved changes and a scene file is loaded. With another question up it
// only beeps: the changes stay.
void cmd_close_scene();
// The question's answer: 0 closes without saving, 2 saves first and closes only when that succeeded, any
// other keeps the scene.
void cmd_close_scene_answer(int answer, const char* text);
