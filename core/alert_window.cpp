#include <unistd.h>

#include <climits>
#include <ctime>
#include <string>

#include "core/folders.h"
#include "core/messages.h"
#include "core/program.h"
#include "render/render_display.h"
#include "render/render_keys.h"
#include "scene/open_queue.h"
#include "ui/interface_glue.h"
#include "ui/itf_file.h"
#include "ui/itf_windows.h"
#include "ui/platform/cursor.h"
#include "ui/platform/message_box.h"
#include "ui/platform/platform.h"
#include "ui/platform/pump.h"
#include "ui/platform/text.h"
#include "ui/platform/window.h"
#include "ui/status_line.h"
#include "ui/widget.h"
#include "ui/widget_events.h"
#include "ui/widget_items.h"
#include "ui/widget_lines.h"

alert_window_state alert_window;

// ---- Kept widgets

void widget_slot::keep(widget* made) {
    w = made;
    generation = made ? made->generation : 0;
}

widget* widget_slot::live() const { return wid_alive(w, generation) ? w : nullptr; }

void widget_slot::free() {
    if (widget* k = live()) {
        // The window goes with it: erasing would only paint what is about to vanish.
        const int erase = wid_erase_enabled;
        wid_erase_enabled = 0;
        wid_destroy(&k);
        wid_erase_enabled = erase;
    }
    *this = widget_slot{};
}

// ---- Wrapped texts

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int width_of(const std::string& text, const font_metrics* font) { return win_text_width(text.c_str(), font); }

// The longest start of text from `from` that fits `width`: cut at white space while there is some, else
// character by character, at least one character so that every line takes something. Its length; `next`
// is where the following line starts.
size_t fit_line(const std::string& text, size_t from, int width, const font_metrics* font, size_t& next) {
    std::string line = text.substr(from);
    next = text.size();
    while (width_of(line, font) > width) {
        size_t cut = line.size();
        while (cut > 0 && !is_blank(line[cut - 1])) --cut;
        if (cut == 0) break;
        next = from + cut - 1;
        while (cut > 0 && is_blank(line[cut - 1])) --cut;
        line.resize(cut);
    }
    while (line.size() > 1 && width_of(line, font) > width) {
        line.pop_back();
        next = from + line.size();
    }
    return line.size();
}

} // namespace

int err_wrap_text(int window, int first_item, int last_item, const char* text, std::span<widget_slot> slots) {
    // A copy: the text is usually msg_buffer, which the widgets' own formatting may overwrite.
    const std::string copy = text ? text : "";
    size_t pos = 0;
    int count = 0;
    size_t slot = 0;
    for (int item = first_item; item <= last_item && slot < slots.size(); ++item) {
        while (pos < copy.size() && is_blank(copy[pos])) ++pos;
        if (pos >= copy.size()) break;
        int width = 0, height = 0;
        if (!itf_item_size(window, item, &width, &height)) break;
        font_metrics* font = nullptr;
        itf_item_font(window, item, &font);
        size_t next = 0;
        const std::string line = copy.substr(pos, fit_line(copy, pos, width, font, next));
        widget_slot& s = slots[slot++];
        s = widget_slot{};
        if (widget* w = wid_create_for_item(window, item, WID_TEXT, nullptr)) {
            wid_set_transparent_text(w, 1);
            // An item with a label message has its line already.
            if (wid_line(w, 0))
                wid_set_line_text(w, 0, line.c_str(), 3);
            else
                wid_add_text_line(window, w, item, line.c_str(), LINE_TEXT_MAX, 1, 0, 0);
            wid_show(w, 1);
            s.keep(w);
        }
        ++count;
        pos = next;
    }
    return count;
}

// ---- The alert window

namespace {

constexpr int help_alert_showing = 18;
constexpr int key_return = 13;
constexpr int key_escape = 27;
// A batch closes its alerts itself after more than this many seconds.
constexpr int64_t batch_alert_seconds = 10;

int64_t calendar_now() {
    plat_backend* b = plat_current();
    return b ? b->calendar_seconds() : static_cast<int64_t>(std::time(nullptr));
}

// The installer shows its alerts in the system message box.
int installer_alert(int fatal) {
    alert_open = 1;
    alert_allowed = 0;
    plat_message_box("Tessor Shaders Installer", msg_buffer, box_icon::information);
    alert_open = 0;
    alert_allowed = 1;
    if (fatal) err_end_program(0);
    return 0;
}

// The caller's current folder, given back after the alert: the window needs the resource folder, and a
// reader that raised the alert goes on reading by its own folder's names.
class folder_kept {
public:
    folder_kept() {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) path_ = cwd;
    }
    ~folder_kept() {
        if (!path_.empty()) folder_enter(0, path_.c_str());
    }
    folder_kept(const folder_kept&) = delete;
    folder_kept& operator=(const folder_kept&) = delete;

private:
    std::string path_;
};

// Where the alert cannot be shown, its text goes to the error file.
int alert_to_file(int fatal) {
    err_write_file(msg_buffer);
    if (fatal) err_end_program(-1);
    alert_open = 0;
    alert_allowed = 1;
    // The overlays were taken off for a window that never came.
    render_draw_overlays();
    return 0;
}

void show_ok_button() {
    widget* ok = wid_create_for_item(alert_window_number, alert_ok_item, WID_BUTTON, nullptr);
    if (!ok) return;
    alert_window.ok.keep(ok);
    wid_enable(ok, 1);
    wid_set_press_callback(ok, err_alert_item);
    wid_set_press_feedback(ok, 1);
    wid_set_transparent_text(ok, 1);
    wid_show(ok, 1);
}

} // namespace

int err_alert_show(int fatal) {
    if (g_profile.installer) return installer_alert(fatal);
    alert_open = 1;
    alert_allowed = 0;
    render_erase_overlays();
    if (!itf_find_def(alert_window_number)) return alert_to_file(fatal);

    const folder_kept folder;
    folder_enter_resource();
    if (!itf_open_window(alert_window_number, 1, itf_on_paint, err_alert_close, nullptr, nullptr, nullptr,
                         itf_on_move, nullptr))
        return alert_to_file(fatal);
    window_rec* w = itf_window_of(alert_window_number);
    win_set_key_callback(w, err_alert_keys);
    win_bring_to_top(w);
    const win_handover handover = win_take_activation(w);
    show_ok_button();

    for (widget_slot& s : alert_window.lines) s = widget_slot{};
    err_wrap_text(alert_window_number, alert_first_line_item, alert_last_line_item, msg_buffer, alert_window.lines);
    win_beep();
    status_show_message(help_alert_showing);
    cursor_busy(0);

    // The pump must read the keyboard during the alert, also when it was raised from inside an idle
    // callback or a window procedure.
    const int guard = win_in_procedure;
    win_in_procedure = 0;
    cursor_push_busy();
    const int64_t start = calendar_now();
    while (alert_open) {
        wid_poll_events();
        wid_run_timers();
        if (alert_open && batch_mode && calendar_now() - start > batch_alert_seconds)
            err_alert_close(itf_window_of(alert_window_number));
    }
    cursor_pop();
    win_in_procedure = guard;
    status_show_default();
    render_draw_overlays();
    alert_allowed = 1;
    win_return_activation(handover);
    if (fatal) err_end_program(0);
    return 0;
}

void err_alert_close(window_rec*) {
    if (!alert_open) return;
    for (widget_slot& s : alert_window.lines) s.free();
    alert_window.ok.free();
    itf_close_window(alert_window_number);
    alert_open = 0;
}

void err_alert_item(widget* w, int, int, int) {
    if (alert_open && w && w == alert_window.ok.live()) err_alert_close(itf_window_of(alert_window_number));
}

void err_alert_keys(window_rec* window, int key) {
    if (key == key_return || key == key_escape) {
        err_alert_close(window);
        return;
    }
    render_default_key(key);
}
