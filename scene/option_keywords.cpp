// The handlers of the option keywords and the keyword tables. Each handler reads its arguments whatever
// happens to them, so that the words after them are read as the file means them. In the installer most
// handlers discard what they read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "app/atmosphere.h"
#include "app/preferences.h"
#include "app/slide_show.h"
#include "app/viewpoints.h"
#include "core/colour_models.h"
#include "core/folders.h"
#include "core/matrix.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "render/background.h"
#include "render/bsp_build.h"
#include "render/camera.h"
#include "render/fog_boxes.h"
#include "render/pixel_reshade.h"
#include "render/ray_shading.h"
#include "render/render_settings.h"
#include "render/visibility.h"
#include "scene/command_file.h"
#include "scene/open_queue.h"
#include "ui/colour_picker.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/keyword_lookup.h"
#include "ui/platform/text.h"

namespace {

constexpr int alert_background_image = 7;
constexpr int alert_picture = 8;
constexpr int alert_file_missing = 10;

constexpr double degrees_to_radians = 0.017453293; // the factor option files have always been read with
constexpr int short_name_size = 32;                // face and viewpoint names: 31 characters
constexpr int font_size_max = 1000;

using word_buf = std::array<char, 256>;

// Gives the caller a 256-byte buffer of its own, so a word stays intact while the arguments behind
// it are scanned, as read_font and opt_kw_mpov need.
word_buf read_word() {
    word_buf w;
    scan_word(w);
    return w;
}

// False in the installer, whose handlers only read their arguments, except those that say otherwise.
bool applies() { return !g_profile.installer; }

void alert(int n, const char* name) {
    err_format(n, name);
    err_alert(0);
}

// The old copy is freed before the new one is made, so name must not point into held. The callers
// pass a word buffer of their own.
void replace_name(char*& held, const char* name) {
    mem_free(held);
    held = text_dup(name);
}

int clamp_int(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// A size rounded toward zero to a multiple of step, or fallback when that leaves 1..1024.
int view_size(int v, int step, int fallback) {
    // The integer division drops the remainder: with step 32, 100 gives 96 and 1055 gives 1024,
    // which still passes. 20 gives 0 and 1056 stays 1056, so both end as the fallback.
    const int r = v / step * step;
    return r >= 1 && r <= 1024 ? r : fallback;
}

// The big and the small font share this reader and differ only in the setter they pass. The
// arguments come as face, height, width, and the setter takes them in the same order.
void read_font(void (*set)(const char*, int, int)) {
    const word_buf face = read_word();
    const int height = scan_int();
    const int width = scan_int();
    if (!applies()) return;
    // The font engine computes with the sizes: a file's nonsense keeps the fonts in force.
    if (height < -font_size_max || height > font_size_max || width < -font_size_max || width > font_size_max)
        return;
    char cut[short_name_size];
    text_copy(cut, face.data(), short_name_size);
    set(cut, height, width);
    // Reached only when both sizes were accepted; a refused font leaves this flag as it was.
    fonts_set = 1;
}

// For keywords without an argument: their presence sets the flag. Nothing here clears it, so
// leaving the keyword out of a later file does not switch the feature off.
void read_switch(int& flag) {
    if (applies()) flag = 1;
}

// The colour is scanned into a local first, so that in the installer the target keeps its value
// although the file has moved on.
void read_rgb(rgb_triple& colour) {
    rgb_triple c;
    scan_rgb(c);
    if (applies()) colour = c;
}

void read_vec(vec3& v) {
    vec3 r;
    scan_vec3(r);
    if (applies()) v = r;
}

} // namespace

// ---- The installer's first row: a camera record of its own, read and dropped

void opt_kw_acam() {
    // The counts must match the record exactly, or the leftover numbers would be taken for
    // keywords. It has one vector and one real more than the record opt_kw_mpov reads.
    read_word();
    vec3 v;
    for (int i = 0; i < 5; ++i) scan_vec3(v);
    for (int i = 0; i < 3; ++i) scan_int();
    for (int i = 0; i < 4; ++i) scan_real();
}

// ---- Ambient light and fog

void opt_kw_ambiant() {
    // Each declarator is evaluated before the next, so the three scans happen in the order red,
    // green, blue. As arguments of one call their order would not be fixed.
    const int r = scan_colour_byte(), g = scan_colour_byte(), b = scan_colour_byte();
    if (!applies()) return;
    // Negative components are kept, down to -255: -40 stays -40, while -300 becomes -255. No upper
    // limit is applied at this point.
    ambient = {std::max(r, -255), std::max(g, -255), std::max(b, -255)};
}

// Any nonzero number counts as on and is stored as 1. This is the one fog keyword here that can
// also switch the fog off.
void opt_kw_atm_on() {
    const int v = scan_int();
    if (applies()) atm_enabled = v != 0 ? 1 : 0;
}

void opt_kw_atm_color() { read_rgb(atm_colour); }

void opt_kw_atm_density() {
    const double d = scan_real();
    // Written as !(d > 0) so that a NaN is refused along with zero and negative densities.
    if (!applies() || !(d > 0)) return;
    atm_enabled = 1;
    atm_near = 0;
    // The density shares atm_far with the far distance and is stored negated: 0.05 becomes -0.05.
    // opt_kw_atm_maxi stores positive values only, so the sign tells which of the two keywords
    // wrote last.
    atm_far = -d;
}

// Zero and negative distances are ignored and the value in force stays. Unlike the density
// keyword, this one does not enable the fog. Placed after atm_density it replaces the 0 that
// keyword stored.
void opt_kw_atm_mini() {
    const double v = scan_real();
    if (applies() && v > 0) atm_near = v;
}

// Overwrites a density given earlier in the file, since both live in atm_far; given before
// atm_density, it is itself overwritten.
void opt_kw_atm_maxi() {
    const double v = scan_real();
    if (applies() && v > 0) atm_far = v;
}

void opt_kw_brou_boite() {
    vec3 a, b;
    scan_vec3(a);
    scan_vec3(b);
    // The components are read as plain integers, not through scan_colour_byte as the ambient light
    // is, because the box takes an array of 32-bit values.
    int32_t colour[3];
    for (int32_t& c : colour) c = scan_int();
    const double density = scan_real();
    if (!applies()) return;
    fog_box* box = shade_fog_box_new(&a, &b);
    shade_fog_box_set_density(box, density);
    shade_fog_box_set_colour(box, colour);
}

// ---- Background

void opt_kw_bg() {
    // Sets both ends of the gradient at once, so its place in the file matters: a bgtop or bgbot
    // after it changes one end, one before it is lost.
    rgb_triple c;
    scan_rgb(c);
    if (!applies()) return;
    bg_top = c;
    bg_bottom = c;
}

void opt_kw_bgbot() { read_rgb(bg_bottom); }
void opt_kw_bgtop() { read_rgb(bg_top); }
void opt_kw_bgup() { read_vec(bg_up); }

void opt_kw_bglevel() {
    const double v = scan_real();
    if (applies()) bg_level = v;
}

void opt_kw_bgpow() {
    const double v = scan_real();
    if (applies()) bg_pow = v;
}

void opt_kw_bgmap() {
    // Only the name is kept here; opt_reload_background_images loads the picture after the files
    // are read. A name that file_is_plain_name refuses gives the alert and leaves the earlier one
    // in force.
    const word_buf name = read_word();
    if (!applies()) return;
    if (file_is_plain_name(name.data()))
        replace_name(bgmap_name, name.data());
    else
        alert(alert_background_image, name.data());
}

void opt_kw_refmap() {
    const word_buf name = read_word();
    if (!applies()) return;
    if (file_is_plain_name(name.data()))
        replace_name(refmap_name, name.data());
    else
        alert(alert_picture, name.data());
}

// ---- Ray acceleration

void opt_kw_big() {
    // Takes no argument and does exactly what "bsp_split 1" does, so the later of the two keywords
    // decides.
    if (applies()) bsp_set_split(1);
}

void opt_kw_bsp_depth() {
    const int v = scan_int();
    if (applies()) bsp_set_depth(v);
}

void opt_kw_bsp_split() {
    const int v = scan_int();
    if (applies()) bsp_set_split(v);
}

// ---- Files and folders (these work in the installer too)

void opt_kw_dbfile() {
    // Only queues the file; opt_load_queued_scenes reads it later. The queue itself drops names it
    // already holds and those beyond its 19 places, so no test is needed here.
    const word_buf name = read_word();
    if (file_exists(name.data()))
        opt_queue_scene_file(name.data());
    else
        alert(alert_file_missing, name.data());
}

void opt_kw_option_file() {
    const word_buf name = read_word();
    // Done before the existence test, so that the test and the push look for the name from the
    // same folder.
    folder_enter_document();
    // A missing file is the file's fault, not the program's: it ends nothing.
    if (file_exists(name.data()))
        opt_push_file(name.data());
    else
        alert(alert_file_missing, name.data());
}

void opt_kw_shaders_folder() {
    // Number and path are scanned in separate statements because the order of evaluation inside a
    // call's argument list is not fixed. The mac_folder keyword leads here too.
    const int number = scan_int();
    const word_buf path = read_word();
    folder_set_shaders(number, path.data());
}

void opt_kw_extensions_folder() {
    const int number = scan_int();
    const word_buf path = read_word();
    // The installer's resource folder is fixed.
    if (applies()) folder_find_resource_in(number, path.data());
}

// ---- Camera and viewpoints

void opt_kw_eye() {
    vec3 v;
    scan_vec3(v);
    if (!applies()) return;
    // The camera in force and the viewpoint being defined are both given the value, here and in
    // the target, up, focal and pitch handlers. Changing only one would let them drift apart.
    cam_eye = v;
    vp_define_eye(v);
}

void opt_kw_target() {
    vec3 v;
    scan_vec3(v);
    if (!applies()) return;
    cam_target = v;
    vp_define_target(v);
}

void opt_kw_vup() {
    vec3 v;
    scan_vec3(v);
    if (!applies()) return;
    cam_up = v;
    vp_define_up(v);
}

void opt_kw_focal_angle() {
    const double v = scan_real();
    if (!applies()) return;
    // An angle below 1 is ignored. The viewpoint then gets the camera's angle rather than v: with
    // 45 in force, a file's 0.5 passes 45 on.
    if (v >= 1) cam_focal_angle = v;
    vp_define_focal(cam_focal_angle);
}

void opt_kw_pitch() {
    // Files give the pitch in degrees, while the camera and the viewpoint hold radians: 90 becomes
    // about 1.5708.
    const double r = scan_real() * degrees_to_radians;
    if (!applies()) return;
    cam_pitch = r;
    vp_define_angle(r);
}

void opt_kw_mpov() {
    viewpoint vp{};
    // A record cut short by the end of the file is not a viewpoint: that end stops the file (alert 5). The
    // file may end right after the last field.
    const int end_ok = scan_end_ok;
    // From here to the restoring below, the end of the file counts as an error. Nothing may return
    // in between, or the setting would stay changed for the keywords that follow.
    scan_end_ok = 0;
    const word_buf name = read_word();
    scan_vec3(vp.eye);
    scan_vec3(vp.target);
    scan_vec3(vp.up);
    scan_vec3(vp.reserved_vec);
    vp.flags = scan_int();
    vp.reserved_int1 = scan_int();
    vp.reserved_int2 = scan_int();
    vp.pitch = scan_real();
    vp.focal = scan_real();
    // Restored before the last number, not after it, because scanning that number may already meet
    // the end of the file. The saved value is put back, not a fixed 1.
    scan_end_ok = end_ok;
    vp.reserved_real = scan_real();
    if (!applies()) return;
    text_copy(vp.name.data(), name.data(), short_name_size);
    vp_add(&vp);
}

// ---- Interface (these work in the installer too, fonts excepted)

void opt_kw_itf() {
    int v[6];
    // The loop fixes the order of the six scans, which calls written as arguments of
    // itf_store_placement would not.
    for (int& x : v) x = scan_int();
    itf_store_placement(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void opt_kw_itfnum() { itf_number = scan_int(); }

void opt_kw_def_langue() { pref_set_language(scan_int()); }

void opt_kw_langue() {
    const word_buf name = read_word();
    pref_set_language_by_name(name.data());
}

void opt_kw_picker_mode() {
    const int v = scan_int();
    if (applies()) picker_set_mode(v);
}

void opt_kw_win_big_font() { read_font(win_set_big_font); }
void opt_kw_win_small_font() { read_font(win_set_small_font); }

// ---- The view and the interactive render

void opt_kw_raytracing() { read_switch(view_raytracing); }
void opt_kw_shadows() { read_switch(view_shadows); }
void opt_kw_transparency() { read_switch(view_transparency); }

void opt_kw_subwindow() {
    const int x = scan_int(), y = scan_int(), width = scan_int(), height = scan_int();
    if (!applies()) return;
    // The file gives x, y, width, height, but the record holds height and width first: "10 20 300
    // 200" is stored as 200, 300, 10, 20.
    view_subwindow = {height, width, x, y};
    // An empty size is stored but does not switch the subwindow on, nor off if an earlier line
    // enabled it.
    if (width > 0 && height > 0) view_subwindow_on = 1;
}

void opt_kw_taille() {
    const int w = scan_int(), h = scan_int();
    if (!applies()) return;
    // Each side is rounded and falls back on its own: 400 by 300 becomes 384 by 296, and 10 by 300
    // becomes 192 by 296.
    view_width = view_size(w, 32, 192);
    view_height = view_size(h, 8, 144);
}

// ---- The final render

void opt_kw_antialias() {
    const int v = scan_int();
    // Out-of-range levels go to the nearest limit: 7 gives 3, -1 gives 0.
    if (applies()) cur_render_settings.antialias = clamp_int(v, 0, 3);
}

void opt_kw_output() {
    const word_buf name = read_word();
    // An empty name keeps the output name in force. A longer one than the field is cut to it by
    // the copy below.
    if (!applies() || keyword_is_empty(name.data())) return;
    text_copy(cur_render_settings.name.data(), name.data(), static_cast<int>(cur_render_settings.name.size()));
}

// These set the final render's own flags. The interactive view has separate ones, set by the
// keywords without the render_ prefix, so a file must name both to change both.
void opt_kw_render_raytracing() { read_switch(cur_render_settings.raytracing); }
void opt_kw_render_shadows() { read_switch(cur_render_settings.shadows); }
void opt_kw_render_transparency() { read_switch(cur_render_settings.transparency); }
void opt_kw_render_alpha() { read_switch(cur_render_settings.alpha); }

void opt_kw_reflex() {
    const int v = scan_int();
    if (applies()) cur_render_settings.reflection_depth = v;
}

void opt_kw_refrac() {
    const int v = scan_int();
    if (applies()) cur_render_settings.refraction_depth = v;
}

void opt_kw_resolution() {
    const int w = scan_int(), h = scan_int();
    if (!applies()) return;
    // Unlike the view size, a bad value goes to the nearest limit instead of a default: "0 40000"
    // gives 1 by 32000.
    cur_render_settings.width = clamp_int(w, 1, 32000);
    cur_render_settings.height = clamp_int(h, 1, 32000);
}

// Shares render_wait with opt_kw_nowait, so the last of the two in the file wins.
void opt_kw_wait() {
    if (applies()) render_wait = 1;
}

void opt_kw_nowait() {
    if (applies()) render_wait = 0;
}

// ---- The slide show

void opt_kw_delay() { slide_set_delay(scan_int()); }
// The argument is a number, not the caption's words. Like the delay, it is passed on in the
// installer too.
void opt_kw_text() { slide_set_caption(scan_int()); }

// ---- The tables. Their order decides what an abbreviation selects.

const option_keyword option_keywords[] = {
    {"ambiant", opt_kw_ambiant},
    {"antialias", opt_kw_antialias},
    {"atm_on", opt_kw_atm_on},
    {"atm_color", opt_kw_atm_color},
    {"atm_density", opt_kw_atm_density},
    {"atm_mini", opt_kw_atm_mini},
    {"atm_maxi", opt_kw_atm_maxi},
    {"big", opt_kw_big},
    {"bg", opt_kw_bg},
    {"bgbot", opt_kw_bgbot},
    {"bglevel", opt_kw_bglevel},
    {"bgmap", opt_kw_bgmap},
    {"bgpow", opt_kw_bgpow},
    {"bgtop", opt_kw_bgtop},
    {"bgup", opt_kw_bgup},
    {"bsp_depth", opt_kw_bsp_depth},
    {"bsp_split", opt_kw_bsp_split},
    {"brou_boite", opt_kw_brou_boite},
    {"dbfile", opt_kw_dbfile},
    {"eye", opt_kw_eye},
    {"focal-angle", opt_kw_focal_angle},
    {"mac_folder", opt_kw_shaders_folder},
    {"shaders_folder", opt_kw_shaders_folder},
    {"extensions_folder", opt_kw_extensions_folder},
    {"itf", opt_kw_itf},
    {"itfnum", opt_kw_itfnum},
    {"def_langue", opt_kw_def_langue},
    {"langue", opt_kw_langue},
    {"mpov", opt_kw_mpov},
    {"nowait", opt_kw_nowait},
    {"option-file", opt_kw_option_file},
    {"output", opt_kw_output},
    {"picker_mode", opt_kw_picker_mode},
    {"pitch", opt_kw_pitch},
    {"raytracing", opt_kw_raytracing},
    {"render_raytracing", opt_kw_render_raytracing},
    {"render_shadows", opt_kw_render_shadows},
    {"render_transparency", opt_kw_render_transparency},
    {"render_alpha", opt_kw_render_alpha},
    {"refmap", opt_kw_refmap},
    {"reflex", opt_kw_reflex},
    {"refrac", opt_kw_refrac},
    {"resolution", opt_kw_resolution},
    {"shadows", opt_kw_shadows},
    {"subwindow", opt_kw_subwindow},
    {"taille", opt_kw_taille},
    {"target", opt_kw_target},
    {"transparency", opt_kw_transparency},
    {"vup", opt_kw_vup},
    {"wait", opt_kw_wait},
    {"win_big_font", opt_kw_win_big_font},
    {"win_small_font", opt_kw_win_small_font},
    {nullptr, nullptr},
};

// The installer reads a camera record of its own first, and has no reflection map nor small font.
const option_keyword installer_option_keywords[] = {
    {"acam", opt_kw_acam},
    {"ambiant", opt_kw_ambiant},
    {"antialias", opt_kw_antialias},
    {"atm_on", opt_kw_atm_on},
    {"atm_color", opt_kw_atm_color},
    {"atm_density", opt_kw_atm_density},
    {"atm_mini", opt_kw_atm_mini},
    {"atm_maxi", opt_kw_atm_maxi},
    {"big", opt_kw_big},
    {"bg", opt_kw_bg},
    {"bgbot", opt_kw_bgbot},
    {"bglevel", opt_kw_bglevel},
    {"bgmap", opt_kw_bgmap},
    {"bgpow", opt_kw_bgpow},
    {"bgtop", opt_kw_bgtop},
    {"bgup", opt_kw_bgup},
    {"bsp_depth", opt_kw_bsp_depth},
    {"bsp_split", opt_kw_bsp_split},
    {"brou_boite", opt_kw_brou_boite},
    {"dbfile", opt_kw_dbfile},
    {"eye", opt_kw_eye},
    {"focal-angle", opt_kw_focal_angle},
    {"mac_folder", opt_kw_shaders_folder},
    {"shaders_folder", opt_kw_shaders_folder},
    {"extensions_folder", opt_kw_extensions_folder},
    {"itf", opt_kw_itf},
    {"itfnum", opt_kw_itfnum},
    {"def_langue", opt_kw_def_langue},
    {"langue", opt_kw_langue},
    {"mpov", opt_kw_mpov},
    {"nowait", opt_kw_nowait},
    {"option-file", opt_kw_option_file},
    {"output", opt_kw_output},
    {"picker_mode", opt_kw_picker_mode},
    {"pitch", opt_kw_pitch},
    {"raytracing", opt_kw_raytracing},
    {"render_raytracing", opt_kw_render_raytracing},
    {"render_shadows", opt_kw_render_shadows},
    {"render_transparency", opt_kw_render_transparency},
    {"render_alpha", opt_kw_render_alpha},
    {"reflex", opt_kw_reflex},
    {"refrac", opt_kw_refrac},
    {"resolution", opt_kw_resolution},
    {"shadows", opt_kw_shadows},
    {"subwindow", opt_kw_subwindow},
    {"taille", opt_kw_taille},
    {"target", opt_kw_target},
    {"transparency", opt_kw_transparency},
    {"vup", opt_kw_vup},
    {"wait", opt_kw_wait},
    {"win_big_font", opt_kw_win_big_font},
    {nullptr, nullptr},
};

// Every handler in this table writes to cur_render_settings and nothing else, so a file read
// through it cannot touch the camera, the view or the scene queue. The null pair marks the end, so
// new entries go before it.
const option_keyword render_keywords[] = {
    {"antialias", opt_kw_antialias},
    {"output", opt_kw_output},
    {"render_raytracing", opt_kw_render_raytracing},
    {"render_shadows", opt_kw_render_shadows},
    {"render_transparency", opt_kw_render_transparency},
    {"render_alpha", opt_kw_render_alpha},
    {"reflex", opt_kw_reflex},
    {"refrac", opt_kw_refrac},
    {"resolution", opt_kw_resolution},
    {nullptr, nullptr},
};

// Both handlers take one integer. The null pair must stay last, as the table carries no count.
const option_keyword slide_keywords[] = {
    {"delay", opt_kw_delay},
    {"text", opt_kw_text},
    {nullptr, nullptr},
};
