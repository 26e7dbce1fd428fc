/*
 * Turns a DXF drawing into a scene database and an option file, then lets the import load them.
 * The drawing is read first: its polygons go into a file of their own, while layers, points and
 * bounding box gather in shared variables. The database puts a count ahead of each list, so it is
 * written only afterwards, with the polygon file copied into its place. Drawing y and z change
 * places in both files. A failure deep in the reading or writing becomes a result of 0 through
 * read_guarded.
 */
#include "scene/dxf_convert.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/dxf_dialog.h"
#include "core/colour_models.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "core/read_failure.h"
#include "core/strings.h"
#include "core/text_scanner.h"
#include "core/units.h"
#include "render/render_window.h"
#include "scene/db_reader.h"
#include "scene/dxf_reader.h"
#include "scene/dxf_sink.h"
#include "scene/import.h"
#include "scene/scene_model.h"
#include "scene/tree_lines.h"
#include "ui/progress_window.h"

namespace {

constexpr int alert_cannot_write = 2;
constexpr int alert_binary_dxf = 77;
constexpr int alert_too_many_layers = 78;
const char* const sep = "######################################################################\n";


} // namespace

[[noreturn]] void import_write_failed() {
    err_format(alert_cannot_write);
    read_fail(alert_cannot_write);
}

import_box import_bounding_box() {
    import_box b{};
    for (int a = 0; a < 3; ++a) {
        b.c[a] = (import_bbox_min[a] + import_bbox_max[a]) / 2;
        b.d[a] = import_bbox_max[a] - import_bbox_min[a];
    }
    return b;
}

// The range of i picks lightness and saturation, the remainder the hue. Layer 2 gets hue 120 at
// lightness 0.5, layer 8 hue (2 + 0.5) * 60 = 150 at 0.7, layer 13 hue (1 + 0.5) * 90 = 135 at
// saturation 0.5. From layer 18 on all three stay 0, and lightness 0 is black.
void layer_colour(int i, double& r, double& g, double& b) {
    double h = 0, l = 0, s = 0;
    if (i < 6) {
        h = (i % 6) * 60.0, l = 0.5, s = 1.0;
    } else if (i < 12) {
        h = ((i % 6) + 0.5) * 60.0, l = 0.7, s = 1.0;
    } else if (i < 18) {
        h = ((i % 4) + 0.5) * 90.0, l = 0.7, s = 0.5;
    }
    colour_hls_to_rgb_real(h, l, s, &r, &g, &b);
}

namespace {


void write_database(const import_box& bb) {
    fio_stream db;
    if (!db.open(import_db_path.data(), fio_write_truncate)) import_write_failed();
    db.puts(sep);
    db_printf(db, "# # bbox = (%g %g %g) (%g %g %g)\n", import_bbox_min[0], import_bbox_min[1], import_bbox_min[2],
              import_bbox_max[0], import_bbox_max[1], import_bbox_max[2]);
    db.puts(sep);
    db_printf(db, "%d # the properties\n", dxf_sink_layer_total);
    for (int i = 0; i < dxf_sink_layer_total; ++i) {
        double r, g, b;
        layer_colour(i, r, g, b);
        db_printf(db, "# %s\n", dxf_layer_names[i]);
        db_printf(db, "%.1f %.1f %.1f\t0.6 0.6 0.6\t0 0 0\t0 0 0\t20\t1\n", r, g, b);
    }
    db.puts(sep);
    db_printf(db, "%d # points\n", import_vertex_count);
    for (int32_t i = 0; i < import_vertex_count; ++i) {
        const import_vertex& v = import_vertex_at(i);
        // Scene y is the drawing's z and scene z its y; the light, the target and the eye must
        // keep the same exchange or they miss the geometry.
        db_printf(db, "%f %f %f\n", v.x, v.z, v.y);
    }
    db.puts(sep);
    db.puts("0 # no lines\n");
    db.puts(sep);
    db_printf(db, "%d # polygons\n", dxf_polygon_total);
    if (dxf_polygon_total > 0) {
        fio_stream ply;
        if (!ply.open(import_ply_path.data(), fio_read_only)) import_write_failed();
        if (!import_copy_stream(ply, db)) import_write_failed();
    }
    db.puts(sep);
    if (!g_profile.installer || scene_file_count == 0) {
        std::string light = msg_format(240, 0);
        db_printf(db, "#%s\n", light.c_str());
        std::string lights = msg_format(57);
        // A drawing box from 0 to 10 on each axis has centre 5 and size 10, which puts the light
        // at 5, -5, 15 in scene axes.
        db_printf(db, "1 # %s\n%f %f %f\t1. 1. 1.\n", lights.c_str(), bb.c[0], bb.c[2] - bb.d[2], bb.c[1] + bb.d[1]);
    } else {
        // The installer keeps the loaded scene's lights: no light, but the count the reader needs to end.
        db_printf(db, "0 # %s\n", msg_text(57));
    }
    if (!db.close()) import_write_failed();
}

void write_option_file(const import_box& bb) {
    fio_stream opt;
    if (!opt.open(import_opt_path.data(), fio_write_truncate)) import_write_failed();
    opt.puts(sep);
    opt.puts("# ");
    opt.puts(sep);
    // Camera lines are written only when no scene is loaded. The same 0 to 10 box gives the target
    // 5 5 5 and the eye 15 15 -5.
    if (scene_file_count == 0) {
        db_printf(opt, "-target %g %g %g\n", bb.c[0], bb.c[2], bb.c[1]);
        db_printf(opt, "-eye %g %g %g\n", bb.c[0] + bb.d[0], bb.c[2] + bb.d[2], bb.c[1] - bb.d[1]);
    }
    db_printf(opt, "-dbfile \"%s\"\n", import_db_path.data());
    if (!opt.close()) import_write_failed();
}

// The log of a read that reported errors or stopped is the user's to read: it goes beside the source,
// under the first name of "dxferror", "dxferror1", ... that is free there, never over a file of theirs.
void keep_error_log() {
    if (dxf_log_folder.empty() || !file_exists(dxf_log_path.c_str())) return;
    fio_stream log;
    if (!log.open(dxf_log_path.c_str(), fio_read_only)) return;
    folder_enter_document();
    const std::string source = import_source_path.data();
    const size_t slash = source.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    constexpr int names_tried = 1000;
    for (int n = 0; n < names_tried; ++n) {
        const std::string name = folder + "dxferror" + (n ? std::to_string(n) : std::string());
        if (file_exists(name.c_str())) continue;
        fio_stream out;
        if (!out.open(name.c_str(), fio_write_new)) {
            // Taken meanwhile: the next name; a folder that refuses it refuses them all.
            if (file_exists(name.c_str())) continue;
            return;
        }
        char block[4096];
        bool good = true;
        for (size_t got; good && (got = log.read(block, sizeof block)) > 0;) good = out.write(block, got);
        // A read of 0 ends the loop at the end of the log or on an error, and log.ok() tells the
        // two apart; an incomplete copy is removed again.
        good = log.ok() && out.close() && good;
        if (!good) fio_remove(name.c_str());
        return;
    }
}

int convert() {
    const int unit = units_get();
    // Unit 0 multiplies dxf_scale by 100, unit 1 by 1, any other by 0.1: a scale of 2 gives 200, 2
    // or 0.2.
    dxf_unit_factor = dxf_scale * (unit == 0 ? 100.0 : unit == 1 ? 1.0 : 0.1);
    progress_add_bar(1, 100, -1, 0);
    dxf_sink_reset();

    char first[256];
    scan_end_ok = 1;
    scan_read_line(first);
    scan_end_ok = 0;
    // The binary format's opening text has 18 characters, so cutting the line there compares just
    // its start.
    first[18] = 0;
    if (text_compare_nocase(first, "AutoCAD Binary DXF") == 0) {
        err_format(alert_binary_dxf);
        err_alert(0);
        return 0;
    }
    // The line just tested is part of the drawing, and the reader has to see it again.
    scan_rewind();

    int read = 0;
    {
        fio_stream ply;
        if (!ply.open(import_ply_path.data(), fio_update_truncate)) import_write_failed();
        // Clears the sink's file pointer when the block is left. It is declared after ply and so
        // destroyed before it: the pointer does not outlive the stream.
        struct sink_file {
            explicit sink_file(fio_stream* f) { dxf_poly_file = f; }
            ~sink_file() { dxf_poly_file = nullptr; }
        } use(&ply);
        dxf_log_folder = import_temp_folder.data();
        scan_end_ok = 1;
        read = dxf_read_file();
        scan_end_ok = 0;
        keep_error_log();
        if (!ply.close()) import_write_failed();
    }
    if (!read || dxf_sink_layer_total == 0) return 0;
    // Every layer becomes an object: a drawing with more than the scene has room for would give a
    // database its reader refuses, under a name the user never gave.
    const int32_t room = std::min(material_table_size - 1 - material_count, db_objects_max);
    if (dxf_sink_layer_total > room) {
        err_format(alert_too_many_layers, import_source_path.data(), room);
        err_alert(0);
        return 0;
    }
    const import_box bb = import_bounding_box();
    write_database(bb);
    write_option_file(bb);
    return 1;
}

} // namespace

int dxf_convert_file() {
    if (!import_begin()) return 0;
    int converted = 0;
    if (!read_guarded([&] { converted = convert(); })) converted = 0;
    // A read abandoned inside convert skips the lines that lower this flag, so it is lowered again
    // here. import_finish runs after a failure as well, with 0.
    scan_end_ok = 0;
    const int result = import_finish(converted, import_flag_dxf);
    if (result) render_win_set_title(import_source_path.data());
    return result;
}
