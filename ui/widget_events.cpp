#include "ui/widget_events.h"

#include "ui/platform/pump.h"
#include "ui/widget.h"

std::array<wid_timer, WID_TIMER_SLOTS> wid_timers{};
int wid_timer_count = 0;

void wid_track(widget* w) {
    if (!wid_live(w) || !(w->flags & WIDF_ENABLED)) return;
    const uint32_t generation = w->generation;
    if (w != wid_current) {
        widget* current = wid_current;
        if (wid_live(current) && current->cls != WIDC_BUTTON && current->cls != WIDC_LABEL) {
            wid_current = nullptr;
            wid_release(current);
            if (!wid_alive(w, generation)) return;
        }
        wid_press(w);
        if (!wid_alive(w, generation)) return;
    }
    bool acted = false;
    if (wid_is_toggle_kind(w->kind)) {
        // A toggle acts once per press: the press is consumed.
        acted = true;
        win_clear_button();
        wid_button_held = 0;
    } else if (w->kind == WID_BUTTON) {
        acted = true;
    }
    if (acted && wid_callbacks_enabled && w->callbacks.action)
        w->callbacks.action(w, wid_pointer.x, wid_pointer.y, -1);
}

// The timers come with the widget events; until then nothing is due.
void wid_run_timers() {}
