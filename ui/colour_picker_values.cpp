// The picker's value fields: the colour as numbers in RGB, HSV or CMY, typed values with the delayed
// refusal, and Ctrl-clicks that switch a component fully on or off.
#include <cstdio>

#include "core/colour_models.h"
#include "core/convert.h"
#include "core/messages.h"
#include "core/strings.h"
#include "ui/colour_picker.h"
#include "ui/platform/pump.h"
#include "ui/platform/window.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_lines.h"

namespace {

constexpr int label_first = 146;       // R, G, B, then H, S, V, then C, M, Y
constexpr int restore_tenths = 30;

int percent(double v) { return double_to_i32(v * 100 + 0.5); }

// A restore_timer below 0 means that no refusal is pending, so a second bad value does not start a
// second timer.
void refuse() {
    if (picker.restore_timer < 0) picker.restore_timer = wid_timer_add(picker_restore_values, restore_tenths, 1);
}

// The colour with line's component typed as value; false when the value is outside its range.
bool apply_typed(rgb_triple& colour, int line, int value) {
    switch (picker.display) {
    case 0: {
        if (value < 0 || value > 100) return false;
        // Rounds to the nearest: 50 gives 12800 / 100 = 128, and picker_show_values turns 128 back
        // into 50, so a typed percentage reads back unchanged.
        const int c = (value * 255 + 50) / 100;
        (line == 0 ? colour.red : line == 1 ? colour.green : colour.blue) = c;
        return true;
    }
    case 1: {
        if (value < 0 || value > (line == 0 ? 360 : 100)) return false;
        double hsv[3] = {};
        colour_rgb_to_hsv(&colour, &hsv[0], &hsv[1], &hsv[2]);
        // Hue stays in degrees; saturation and value are typed as percentages and go to 0..1.
        hsv[line] = line == 0 ? value : value * 0.01;
        colour_hsv_to_rgb(hsv[0], hsv[1], hsv[2], &colour);
        return true;
    }
    default: {
        if (value < 0 || value > 100) return false;
        double cmy[3] = {};
        colour_rgb_to_cmy(&colour, &cmy[0], &cmy[1], &cmy[2]);
        cmy[line] = value * 0.01;
        colour_cmy_to_rgb(cmy[0], cmy[1], cmy[2], &colour);
        return true;
    }
    }
}

} // namespace

void picker_show_values(const rgb_triple* colour) {
    widget* fields = picker.value_fields.get();
    // While a typed value is being applied the fields stay as they are; otherwise the text would
    // be rewritten under the user's typing.
    if (picker.suppress_fields || !fields) return;
    // The fallback for when picker_get_colour writes nothing.
    rgb_triple c = picker.last_colour;
    if (colour)
        c = *colour;
    else
        picker_get_colour(&c);
    int v[3] = {};
    switch (picker.display) {
    case 0:
        v[0] = (c.red * 100 + 127) / 255;
        v[1] = (c.green * 100 + 127) / 255;
        v[2] = (c.blue * 100 + 127) / 255;
        break;
    case 1: {
        double h = 0, s = 0, b = 0;
        colour_rgb_to_hsv(&c, &h, &s, &b);
        v[0] = double_to_i32(h);
        v[1] = percent(s);
        v[2] = percent(b);
        break;
    }
    default: {
        double cmy[3] = {};
        colour_rgb_to_cmy(&c, &cmy[0], &cmy[1], &cmy[2]);
        for (int i = 0; i < 3; ++i) v[i] = percent(cmy[i]);
        break;
    }
    }
    for (int i = 0; i < 3; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", v[i]);
        wid_set_line_text(fields, i, text, 3);
    }
}

void picker_label_values() {
    widget* labels = picker.value_labels.get();
    if (!labels) return;
    for (int i = 0; i < 3; ++i) wid_set_line_text(labels, i, msg_text(label_first + 3 * picker.display + i), 3);
}

void picker_on_value_typed(widget* w, int, int, int line) {
    if (!wid_live(w) || line < 0 || line > 2) return;
    // New typing cancels the pending refusal, so the old colour comes back only when a bad value
    // is left standing.
    if (picker.restore_timer >= 0) {
        wid_timer_remove(picker.restore_timer);
        picker.restore_timer = -1;
    }
    picker.suppress_fields = 1;
    char text[LINE_TEXT_MAX + 1];
    const char* typed = wid_line_text(w, line);
    text_copy(text, typed ? typed : "", sizeof text);
    int value = 0;
    rgb_triple current = picker.last_colour;
    picker_get_colour(&current);
    rgb_triple colour = current;
    // Text that is no number or is out of range leaves the colour alone and starts the timer. A
    // value that yields the present colour sets nothing, so the caller is not told of a change
    // that did not happen.
    if (!text_to_int(text, &value) || !apply_typed(colour, line, value))
        refuse();
    else if (colour.red != current.red || colour.green != current.green || colour.blue != current.blue)
        picker_set_colour(&colour, 2);
    picker.suppress_fields = 0;
}

void picker_restore_values() {
    // Cleared so that the next bad value can start a timer again.
    picker.restore_timer = -1;
    win_beep();
    picker_show_values(nullptr);
}

void picker_on_value_click(widget* w, int, int, int line) {
    if (!win_ctrl_down() || !w || w != picker.value_fields.get() || line < 0 || line > 2) return;
    rgb_triple colour = picker.last_colour;
    picker_get_colour(&colour);
    int& c = line == 0 ? colour.red : line == 1 ? colour.green : colour.blue;
    // A component at 128 goes to 0, and the next Ctrl-click takes it to 255.
    c = c != 0 ? 0 : 255;
    picker_set_colour(&colour, 2);
    win_clear_button();
}
