// The loading that follows the reading of command files: the queue of scene files they named (databases
// read, import files converted), the scene's bounding box, the background pictures; the question asked
// before files are opened into a loaded scene; and the four menu commands built on command files: open a
// scene option file (1), load a render-options file (85), run a command file (82) and run every command
// file of a folder (83).
//
// A DXF import opens its options window and returns; its conversion comes when the window's OK is given.
// Import files queued after it wait meanwhile and are converted, each in turn, when the window has closed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "render/render_settings.h"

constexpr int scene_queue_max = 19;

struct scene_queue_rec {
    std::array<char*, scene_queue_max> names{}; // heap copies (mem_alloc)
    int count = 0;
};
extern scene_queue_rec scene_queue;

// Minimum x, y, z, then maximum x, y, z of every object; valid after scenes are loaded.
extern std::array<double, 6> scene_bbox;

// The last file picked, shared with the other file commands.
extern int picked_file_vol;
extern std::string picked_file_name;
extern std::string picked_folder;

// A render-options file is in force; the settings before it are kept meanwhile.
extern int render_options_loaded;
extern render_settings saved_render_settings;

// The batch of command files (command 83).
constexpr int batch_files_max = 256;
extern std::array<char*, batch_files_max> batch_files; // heap copies (mem_alloc)
extern int batch_count;
extern int batch_index; // the file being run
extern int batch_mode;  // set while a batch file is loaded and rendered

// Appends a copy of name unless the queue is full or holds it already, in any case.
void opt_queue_scene_file(const char* name);
// Loads every queued file: the databases in queue order, then the import files. 1 when an import was
// converted. The queue is empty afterwards.
int opt_load_queued_scenes();
// Converts the import files that waited for a DXF options window, in their order, up to the next DXF
// import. The window calls it when it closes, by OK (after its conversion) or otherwise.
void opt_continue_queued_imports();
// The import files waiting so far, first to convert first.
int opt_waiting_import_count();
const char* opt_waiting_import(int i);
// Loads the reflection map and the background image that the files read named; a missing one gives its
// alert (8, 7) and is forgotten.
void opt_reload_background_images();

// With ask 0: whether an option or import file may be opened now. Otherwise asks the user when a scene is
// loaded (question 117) and gives 1 when the command may go on; where the loaded scene forbids it, warning
// 18 on the status line and 0.
int opt_confirm_replace_scene(int ask);
void opt_confirm_answer(int button, const char* text);

// The commands, called by the dispatcher.
void opt_open_command();
void opt_load_render_options_command();
// The output-settings window closes while a render-options file is in force: with write_back the file
// takes the current settings; the settings before it come back.
void opt_close_render_options(int write_back);
void opt_run_command_file_command();
void opt_run_command_file_confirmed(int button, const char* text);
void opt_after_command_render();
void opt_batch_command_files_command();
int opt_batch_collect(const char* name);
void opt_batch_confirmed(int button, const char* text);
void opt_batch_next();
