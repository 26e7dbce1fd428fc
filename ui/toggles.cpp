/*
 * Keeps a fixed table that ties a group number and a value to a label and a button. tog_add fills
 * a slot and gives its widgets tog_on_button as their action; a press comes back there, is matched
 * to its slot by widget pointer and goes on to the slot's callback. The other calls pick slots by
 * group and value. Linking covers only the buttons present at that moment, so a group is linked
 * after its last tog_add.
 */
#include "ui/toggles.h"

#include "core/messages.h"
#include "ui/interface_glue.h"
#include "ui/widget.h"
#include "ui/widget_items.h"

tog_state toggles;

namespace {

// Free slots carry group -1 and never match, even when a caller passes -1 as the group. A value of
// -1 takes the whole group.
bool matches(const toggle& t, int group, int value) {
    return t.group != -1 && t.group == group && (value == -1 || t.value == value);
}

// The slot's button while it is still the widget the slot made.
widget* button_of(const toggle& t) { return wid_alive(t.button, t.button_generation) ? t.button : nullptr; }
widget* label_of(const toggle& t) { return wid_alive(t.label, t.label_generation) ? t.label : nullptr; }

// A negative item or a failed creation gives null and leaves the generation alone. The action is
// set last, so making and showing the widget reports nothing.
widget* make(int window_no, int item, int32_t kind, const char* text, uint32_t& generation) {
    if (item < 0) return nullptr;
    widget* w = wid_create_for_item(window_no, item, kind, text);
    if (!w) return nullptr;
    generation = w->generation;
    wid_set_transparent_text(w, 1);
    wid_show(w, 1);
    w->callbacks.action = tog_on_button;
    return w;
}

} // namespace

void tog_clear_all() { toggles.slots.fill(toggle{}); }

void tog_add(int group, int value, int window_no, int label_item, int button_item, int message,
             tog_callback callback) {
    toggle* t = nullptr;
    for (toggle& s : toggles.slots)
        if (s.group == -1) {
            t = &s;
            break;
        }
    if (!t) {
        err_fatal("MAX_TOGGLES too small");
        return;
    }
    *t = toggle{};
    t->group = group;
    t->value = value;
    t->callback = callback;
    t->label = make(window_no, label_item, WID_LABEL, message == -1 ? nullptr : msg_text(message), t->label_generation);
    t->button = make(window_no, button_item, WID_TOGGLE, nullptr, t->button_generation);
}

// Every ordered pair is linked, since each button keeps its own list of those to release: three
// buttons make six links.
void tog_link_group(int group) {
    for (const toggle& a : toggles.slots) {
        if (!matches(a, group, -1)) continue;
        for (const toggle& b : toggles.slots)
            if (&a != &b && matches(b, group, -1)) wid_add_exclusive(button_of(a), button_of(b));
    }
}

// The walk ends after the callback, which may have changed the table. A label reaches this too,
// but matches no slot's button and reports nothing.
void tog_on_button(widget* w, int, int, int) {
    if (!toggles.notify_mode || ui_refresh_suspended || !w) return;
    for (const toggle& t : toggles.slots) {
        if (t.group == -1 || !button_of(t) || t.button != w) continue;
        if (t.callback) t.callback(t.value, wid_is_pressed(w));
        return;
    }
}

// The slot is freed before its widgets are destroyed, so the table never names a widget that is on
// its way out.
void tog_remove(int group, int value) {
    for (toggle& t : toggles.slots) {
        if (!matches(t, group, value)) continue;
        widget* button = button_of(t);
        widget* label = label_of(t);
        t = toggle{};
        wid_destroy(&button);
        wid_destroy(&label);
    }
}

// With notify 0 nothing is reported; with 1 a button that is already pressed is reported too; with
// another value, such as 2, only a button that this call really presses.
void tog_select(int group, int value, int on, int notify) {
    toggles.notify_mode = notify;
    for (const toggle& t : toggles.slots) {
        if (!matches(t, group, value)) continue;
        widget* button = button_of(t);
        if (!button) continue;
        if (!on) {
            wid_release(button);
        } else if (!wid_is_pressed(button)) {
            // As a click presses it: its action callback reports through tog_on_button.
            wid_press_if_released(button);
        } else if (notify == 1 && t.callback) {
            // Pressing a pressed button would change nothing and so report nothing; the callback
            // is called directly.
            t.callback(t.value, 1);
        }
    }
    // Clicks by the user must report again.
    toggles.notify_mode = 1;
}

// A label follows its button: when the button is gone, the label is left as it is.
void tog_enable(int group, int value, int on) {
    for (const toggle& t : toggles.slots) {
        if (!matches(t, group, value)) continue;
        widget* button = button_of(t);
        if (!button) continue;
        wid_enable(button, on);
        wid_enable(label_of(t), on);
    }
}
