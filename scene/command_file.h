// Command files: the one settings language of the scene option files, the preferences and defaults
// files, the start-up command file, render-options files and slide files.
//
// A file is a sequence of words. A word that begins with '-' or '/' is a keyword, which may be
// abbreviated: the first row of the table whose keyword it begins wins. The keyword's handler reads its
// own arguments, wherever they stand. Any other word names a scene file to load, except that a file whose
// first word is no keyword is not a command file and is left unread. A word that begins with '/' and holds
// a further '/' or a '.' is an absolute path, never a keyword: no keyword holds either.
#pragma once

#include <array>

struct render_settings;

// One row of a keyword table: the keyword in lower case and the handler that reads and stores its
// arguments through the text scanner. A table ends with a row of two nulls.
struct option_keyword {
    const char* keyword;
    void (*handler)();
};

extern const option_keyword option_keywords[];           // the renderer's 52 rows
extern const option_keyword installer_option_keywords[]; // the installer's 51: "acam" first
extern const option_keyword render_keywords[];           // the 9 of a render-options file
extern const option_keyword slide_keywords[];            // "delay" and "text"

// The table of the running program.
const option_keyword* opt_keyword_table();
// Rows before the null row.
int opt_keyword_count(const option_keyword* table);

// The row whose keyword the word, without its first character and in any case, abbreviates (the first
// such row); -1 when there is none. An empty abbreviation fits the first row.
int opt_match_keyword(const option_keyword* table, const char* word);
// True for a word that stands for a keyword.
bool opt_is_keyword(const char* word);

// The files waiting to be read: the last pushed is read first.
constexpr int option_file_stack_max = 10;
struct option_file_stack_rec {
    std::array<char*, option_file_stack_max> names{}; // heap copies (mem_alloc)
    int count = 0;
};
extern option_file_stack_rec option_file_stack;

// The option file of the current scene, as it was pushed; empty for none.
extern std::array<char, 256> scene_opt_name;

// Keeps a copy of the name; ignored while 10 names wait.
void opt_push_file(const char* name);
// Reads every waiting file, those pushed meanwhile included, each after entering the folder of that kind
// (folder_enter_kind): 1 the current folder, 2 the document folder, 5 the resource folder. Within one call
// a keyword takes effect once, at its first occurrence, except "itf" and "mpov".
void opt_read_files(int mode);
// Reads the render keywords of a file into *settings, keeping the values the file does not set: 1 when
// read, 0 (nothing changed) when an argument is null or the file cannot be opened or read.
int opt_read_render_settings(const char* path, render_settings* settings);
// Reads the slide-show settings of a file: 1 when read, 0 when path is null or the file cannot be opened.
int opt_read_slide_file(const char* path);

// The handlers, named after their keywords.
void opt_kw_acam();
void opt_kw_ambiant();
void opt_kw_antialias();
void opt_kw_atm_on();
void opt_kw_atm_color();
void opt_kw_atm_density();
void opt_kw_atm_mini();
void opt_kw_atm_maxi();
void opt_kw_big();
void opt_kw_bg();
void opt_kw_bgbot();
void opt_kw_bglevel();
void opt_kw_bgmap();
void opt_kw_bgpow();
void opt_kw_bgtop();
void opt_kw_bgup();
void opt_kw_bsp_depth();
void opt_kw_bsp_split();
void opt_kw_brou_boite();
void opt_kw_dbfile();
void opt_kw_eye();
void opt_kw_focal_angle();
void opt_kw_shaders_folder(); // "mac_folder" and "shaders_folder"
void opt_kw_extensions_folder();
void opt_kw_itf();
void opt_kw_itfnum();
void opt_kw_def_langue();
void opt_kw_langue();
void opt_kw_mpov();
void opt_kw_nowait();
void opt_kw_option_file();
void opt_kw_output();
void opt_kw_picker_mode();
void opt_kw_pitch();
void opt_kw_raytracing();
void opt_kw_render_raytracing();
void opt_kw_render_shadows();
void opt_kw_render_transparency();
void opt_kw_render_alpha();
void opt_kw_refmap();
void opt_kw_reflex();
void opt_kw_refrac();
void opt_kw_resolution();
void opt_kw_shadows();
void opt_kw_subwindow();
void opt_kw_taille();
void opt_kw_target();
void opt_kw_transparency();
void opt_kw_vup();
void opt_kw_wait();
void opt_kw_win_big_font();
void opt_kw_win_small_font();
void opt_kw_delay();
void opt_kw_text();
