/*
 * Writes a point's coordinates into the lines of a list and reads typed lengths back, with one
 * function fixing which coordinate each line stands for.
 */
#include "ui/coordinate_lines.h"

#include "core/strings.h"
#include "core/units.h"
#include "ui/interface_glue.h"
#include "ui/widget.h"
#include "ui/widget_lines.h"

// Any line other than 0 and 1 gives y.
double* coord_line_value(vec3& p, int line) { return line == 0 ? &p.x : line == 1 ? &p.z : &p.y; }

void coord_lines_show(const wid_ref& list, const vec3& p) {
    widget* w = list.get();
    if (!w) return;
    // A copy, because coord_line_value needs a point it may hand out for writing.
    vec3 q = p;
    for (int r = 0; r < 3; ++r) wid_set_line_text(w, r, units_format(*coord_line_value(q, r)), 3);
}

int coord_lines_parse(const char* text, double* value) {
    // The parser cuts the text it reads.
    char copy[LINE_TEXT_MAX + 1];
    // Null is read as empty text.
    text_copy(copy, text ? text : "", static_cast<int>(sizeof copy));
    if (units_parse(copy, value)) return 1;
    ui_beep_later();
    return 0;
}
