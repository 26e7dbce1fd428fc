// Saving the scene: the scene database (".db", the layout the reader reads) and the scene's option file,
// and the render settings written back into a render-options file. Every file goes through a numbered
// temporary file in its folder and replaces the old one only when complete; a failed save leaves the old
// file whole and says so. Save As and the progress shown while saving come with the writers' own issue.
#pragma once

#include <array>
#include <cstdint>

// Save works as Save As (after an import, or when several scene files are loaded).
extern int save_as_needed;
// The title written as the first line of both files; a configuration text, empty unless configured.
extern std::array<char, 256> banner_text;

// Writes scene file `index` (its objects, vertices and faces, and the lights), or with -1 the whole scene,
// into the save folder and under the save name of that record (record 0 for -1). 1 on success.
int db_write_file(int32_t index);
// Save: the whole scene into record 0's database, then the option file when the scene has one. 1 when
// everything was written; alert 19 or 20 otherwise. Gives 0 while Save would have to ask for a name.
int db_save();
// Rewrites that option file in the current folder with its other lines kept and the current render
// settings appended; nothing changes when it cannot be read or written.
void opt_update_render_settings(const char* name);
