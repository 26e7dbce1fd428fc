// Saving the scene: the scene database (".db", the layout the reader reads) and the scene's option file,
// and the render settings written back into a render-options file. Every file goes through a numbered
// temporary file in its folder, kept open, every write checked, synced and renamed over the old file only
// when complete: a failed save leaves the old file whole, removes the temporary file and says so. Numbers
// are written in the C locale whatever the process's locale.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class fio_stream;

// Save works as Save As (after an import, or when several scene files are loaded).
extern int save_as_needed;
// The title written as the first line of both files; a configuration text, empty unless configured.
extern std::array<char, 256> banner_text;

// Opens the first free name of `pattern` (one "%d") in the folder of `target` for writing, keeping it open
// in `out`, and gives that name; alert 21 with the name and null when no such file can be made.
const char* db_create_temp_file(fio_stream& out, const std::string& target, const char* pattern, std::string& name);

// Writes scene file `index` (its objects, vertices and faces, and the lights), or with -1 the whole scene,
// into the save folder and under the save name of that record (record 0 for -1). 1 on success; on any
// failure 0, with the old file as it was.
int db_write_file(int32_t index);
// The face and light sections onto an open database; 0 when a write failed.
int db_write_facets(int32_t index, fio_stream& out);
int db_write_lights(fio_stream& out);

// Save: the whole scene into record 0's database, then the option file when the scene has one; through
// Save As while that is needed. 1 when everything was written; alert 19 or 20 otherwise.
int db_save();
// Save As: asks for a name, then saves the whole scene into one database of that name with its option file
// beside it. 0 also when the dialog is cancelled, which changes nothing.
int db_save_as();
// Rewrites that option file with its other lines kept and the current render settings appended; nothing
// changes when it cannot be read, and a failed write leaves it whole (alert 20, or 21 without a temporary
// file).
void opt_update_render_settings(const char* name);
