/*
 * Lets the user browse folders and pick or type a file name in a modal dialog, with its state in
 * the one global file_chooser. file_chooser_run resets that state, opens and lays out the window,
 * and runs the loop; chooser_proc turns clicks and keys into state changes and redraws the whole
 * dialog after the messages it handles. OK, Return and a double click on a file meet in confirm,
 * which enters a folder, shows a notice, asks about replacing or finishes. The loop ends once
 * finish or cancel sets done, and chosen tells the two apart.
 */
#include "ui/platform/file_chooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "ui/platform/compositor.h"
#include "ui/platform/keyboard.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/platform.h"

file_chooser_state file_chooser;

namespace {

constexpr int chooser_width = 400;
constexpr int chooser_height = 300;
constexpr int margin = 6;
constexpr int label_width = 72;
constexpr int button_width = 60;
constexpr uint32_t double_click_ms = 500;
// Roomier than dialog_name_max because a whole path may be typed; confirm checks the length of the
// last part alone.
constexpr size_t name_field_max = 255;

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string joined(const std::string& folder, const std::string& name) {
    // "/" and "a" give "/a", "/home" and "a" give "/home/a", and an empty folder gives the name
    // alone.
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool is_folder(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // read counts as neither folder nor file.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const std::string& type_pattern() {
    // Static because the function returns a reference, which has to outlive the call.
    static const std::string every = "*";
    const auto& filters = file_chooser.request.filters;
    if (filters.empty()) return every;
    return filters[static_cast<size_t>(file_chooser.filter_index) % filters.size()].pattern;
}

// Hidden names (a leading '.') are left out, as the folder walks leave them out.
void list_folder() {
    file_chooser_state& c = file_chooser;
    std::vector<chooser_entry> folders, files;
    // A folder that cannot be opened simply gives an empty list.
    if (DIR* d = ::opendir(c.folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.empty() || name[0] == '.') continue;
            const std::string path = joined(c.folder, name);
            if (is_folder(path))
                folders.push_back({name, true});
            else if (is_file(path) && win_dialog_matches(name, type_pattern()))
                files.push_back({name, false});
        }
        ::closedir(d);
    }
    // Case is ignored first; names that differ only in case are then ordered by their exact bytes,
    // so the order does not depend on how readdir delivers them.
    auto by_name = [](const chooser_entry& a, const chooser_entry& b) {
        const std::string ua = upper(a.name), ub = upper(b.name);
        return ua != ub ? ua < ub : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    c.entries = folders;
    c.entries.insert(c.entries.end(), files.begin(), files.end());
    // The old selection and scroll position are indexes into the replaced entries, so they cannot
    // be kept.
    c.selected = -1;
    c.first = 0;
}

void draw() {
    file_chooser_state& c = file_chooser;
    const int hwnd = c.hwnd;
    const native_window* n = native_find(hwnd);
    if (!n) return;
    const int w = n->width;
    const int lh = dialog_line_height();
    // Fills the whole client area first, which wipes the previous picture; everything else has to
    // be drawn after it.
    dialog_box(hwnd, {0, 0, w, n->height}, dialog_face);
    dialog_text(hwnd, margin, margin, w - 2 * margin, "Folder: " + c.folder, dialog_ink);
    std::vector<std::string> lines;
    for (const chooser_entry& e : c.entries) lines.push_back(e.folder ? "[" + e.name + "]" : e.name);
    c.rows = dialog_list(hwnd, c.list, lines, c.first, c.selected);
    dialog_text(hwnd, margin, c.name_box.y + 1, label_width, "File name:", dialog_ink);
    dialog_box(hwnd, c.name_box, dialog_paper);
    dialog_text(hwnd, c.name_box.x + 3, c.name_box.y, c.name_box.w - 6, c.name, dialog_ink);
    dialog_text(hwnd, margin, c.type_box.y + 1, label_width, "Type:", dialog_ink);
    dialog_box(hwnd, c.type_box, dialog_paper);
    std::string type = "*";
    if (!c.request.filters.empty()) {
        const file_dialog_filter& f = c.request.filters[static_cast<size_t>(c.filter_index) % c.request.filters.size()];
        type = f.description + " (" + f.pattern + ")";
    }
    dialog_text(hwnd, c.type_box.x + 3, c.type_box.y, c.type_box.w - 6, type, dialog_ink);
    // This is the line that layout keeps free as notice_y, so the two formulas have to change
    // together.
    dialog_text(hwnd, margin, c.ok.y - lh - 2, w - 2 * margin, c.notice, dialog_notice_ink);
    dialog_button(hwnd, c.up, "Up");
    dialog_button(hwnd, c.ok, c.confirming ? "Yes" : "OK");
    dialog_button(hwnd, c.cancel, c.confirming ? "No" : "Cancel");
}

// Works from the bottom up and gives the list what is left. With lines of 14 in a height of 300,
// the buttons start at 276, the notice at 260, the type box at 240 and the name box at 220; the
// list runs from 22 with height 194 and shows 192 / 14 = 13 rows.
void layout() {
    file_chooser_state& c = file_chooser;
    const native_window* n = native_find(c.hwnd);
    if (!n) return;
    const int w = n->width, h = n->height, lh = dialog_line_height();
    const int button_h = lh + 4;
    c.ok = {w - 2 * (button_width + margin), h - margin - button_h, button_width, button_h};
    c.cancel = {w - button_width - margin, c.ok.y, button_width, button_h};
    c.up = {margin, c.ok.y, button_width, button_h};
    const int notice_y = c.ok.y - lh - 2;
    c.type_box = {margin + label_width, notice_y - lh - 6, w - 2 * margin - label_width, lh + 2};
    c.name_box = {margin + label_width, c.type_box.y - lh - 6, w - 2 * margin - label_width, lh + 2};
    const int list_y = margin + lh + 2;
    c.list = {margin, list_y, w - 2 * margin, std::max(lh + 2, c.name_box.y - 4 - list_y)};
    c.rows = std::max(1, (c.list.h - 2) / lh);
}

void enter(const std::string& folder) {
    file_chooser.folder = folder;
    // Moving to another folder empties the name field, so a caller that wants to keep a name has
    // to set it again afterwards.
    file_chooser.name.clear();
    file_chooser.notice.clear();
    list_folder();
}

void go_up() {
    const std::string parent = win_dialog_folder_of(file_chooser.folder);
    // A parent that is empty or the same as the folder means there is nowhere higher to go.
    if (parent != file_chooser.folder && !parent.empty()) enter(parent);
}

void finish(const std::string& folder, const std::string& name) {
    file_chooser.result_folder = folder;
    file_chooser.name = name;
    file_chooser.done = file_chooser.chosen = true;
}

// OK, Return or a double click: a folder is entered; a file is taken when the dialog's rules allow it.
void confirm() {
    file_chooser_state& c = file_chooser;
    // A confirm while the question stands means Yes and finishes with the folder and name held
    // now, without passing through the checks below again.
    if (c.confirming) {
        c.confirming = false;
        finish(c.folder, c.name);
        return;
    }
    std::string text = c.name;
    // select copies only file names into the field, so a selected folder is opened from here,
    // while the field is empty.
    if (text.empty()) {
        if (c.selected >= 0 && c.entries[static_cast<size_t>(c.selected)].folder)
            enter(joined(c.folder, c.entries[static_cast<size_t>(c.selected)].name));
        return;
    }
    if (text == "..") {
        go_up();
        return;
    }
    // A leading '/' makes the text a full path; anything else is taken relative to the folder on
    // show.
    const std::string path = text[0] == '/' ? text : joined(c.folder, text);
    if (is_folder(path)) {
        enter(path);
        return;
    }
    const std::string folder = win_dialog_folder_of(path);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.empty() || name.size() > dialog_name_max) {
        c.notice = "The name is too long: at most 63 characters";
        return;
    }
    // When the request sets neither flag, a folder that does not exist is accepted and passed on
    // in the result.
    if (!is_folder(folder) && (c.request.must_exist || c.request.folder_must_exist)) {
        c.notice = "No such folder: " + folder;
        return;
    }
    const bool exists = is_file(path);
    if (c.request.must_exist && !exists) {
        c.notice = name + ": file not found";
        return;
    }
    if (folder != c.folder) enter(folder);
    // Set after enter, which clears the field. A typed "/tmp/a.txt" is thereby reduced to "a.txt",
    // with its folder now the current one.
    c.name = name;
    if (c.request.confirm_overwrite && exists) {
        // The dialog stays open with its buttons reading Yes and No; the next confirm or cancel
        // answers the question.
        c.confirming = true;
        c.notice = name + " already exists. Replace it?";
        return;
    }
    finish(c.folder, name);
}

void cancel() {
    file_chooser_state& c = file_chooser;
    // During the question this only withdraws it and returns to the chooser; closing takes another
    // cancel.
    if (c.confirming) {
        c.confirming = false;
        c.notice.clear();
        return;
    }
    c.done = true;
    c.chosen = false;
}

void select(int index) {
    file_chooser_state& c = file_chooser;
    // Also stops the Down key at the last entry, and does nothing in an empty list.
    if (index < 0 || index >= static_cast<int>(c.entries.size())) return;
    c.selected = index;
    if (index < c.first) c.first = index;
    // Scrolls just far enough to show the entry as the last row: with 13 rows from 0, index 13
    // makes first 1.
    if (index >= c.first + c.rows) c.first = index - c.rows + 1;
    if (!c.entries[static_cast<size_t>(index)].folder) c.name = c.entries[static_cast<size_t>(index)].name;
}

void press(int x, int y) {
    file_chooser_state& c = file_chooser;
    // OK and Cancel are tested before the confirming check because they answer the question; other
    // clicks are ignored until then.
    if (c.ok.holds(x, y)) return confirm();
    if (c.cancel.holds(x, y)) return cancel();
    if (c.confirming) return;
    if (c.up.holds(x, y)) return go_up();
    if (c.type_box.holds(x, y) && !c.request.filters.empty()) {
        c.filter_index = (c.filter_index + 1) % static_cast<int>(c.request.filters.size());
        // The files were filtered by the previous pattern, so the folder has to be read again.
        list_folder();
        return;
    }
    if (!c.list.holds(x, y)) return;
    // The 1 is the box's top line. A click on that line gives -1, which the division rounds to 0,
    // the first row shown.
    const int index = c.first + (y - c.list.y - 1) / dialog_line_height();
    if (index >= static_cast<int>(c.entries.size())) return;
    const uint32_t now = plat_run_ms();
    // Unsigned subtraction gives the right interval even when the millisecond counter wraps
    // between the clicks.
    const bool twice = index == c.last_click_entry && now - c.last_click_ms <= double_click_ms;
    select(index);
    // Forgetting the entry after a double click makes a third quick click count as a first one.
    c.last_click_entry = twice ? -1 : index;
    c.last_click_ms = now;
    if (!twice) return;
    if (c.entries[static_cast<size_t>(index)].folder) {
        enter(joined(c.folder, c.entries[static_cast<size_t>(index)].name));
    } else {
        // select has just put this file's name into the field, which is where confirm reads it.
        confirm();
    }
}

void character(int code) {
    file_chooser_state& c = file_chooser;
    // Return and Escape are handled before the confirming check, so they also answer the question
    // as Yes and No.
    if (code == 13) return confirm();
    if (code == 27) return cancel();
    if (c.confirming) {
        if (code == 'y' || code == 'Y') confirm();
        if (code == 'n' || code == 'N') cancel();
        return;
    }
    if (code == 8) {
        if (!c.name.empty()) c.name.pop_back();
    } else if (code >= 32 && code < 256 && code != 127 && c.name.size() < name_field_max) {
        c.name += static_cast<char>(code);
    }
    c.notice.clear();
}

int64_t chooser_proc(const native_msg& msg) {
    // native_create sends the creation message before it returns, when file_chooser.hwnd is still
    // 0, so that message takes the default path.
    if (msg.hwnd != file_chooser.hwnd) return native_default_proc(msg);
    switch (msg.type) {
    case msg_type::lbutton_down: press(msg.a, msg.b); break;
    case msg_type::character: character(msg.a); break;
    case msg_type::key_down:
        // With nothing selected, -1 + 1 picks the first entry; Up also lands there through the
        // max.
        if (msg.a == key_down) select(file_chooser.selected + 1);
        if (msg.a == key_up) select(std::max(0, file_chooser.selected - 1));
        break;
    case msg_type::close: cancel(); break;
    default: return native_default_proc(msg);
    }
    draw();
    return 0;
}

} // namespace

bool file_chooser_run(const file_dialog_request& request, std::string& file, std::string& folder) {
    // A nonzero hwnd marks a chooser as running, which refuses a nested call that would overwrite
    // the shared state.
    if (file_chooser.hwnd || !plat_current()) return false;  // one chooser at a time
    file_chooser_state& c = file_chooser;
    // The hook is set in the same state before the call, so it has to be carried across the reset.
    std::function<void()> on_open = c.on_open;
    c = file_chooser_state{};
    c.on_open = on_open;
    c.request = request;
    c.hwnd = dialog_open(file_chooser_class, chooser_proc, request.title.c_str(), chooser_width, chooser_height);
    if (!c.hwnd) return false;
    // layout needs the open window's size, and draw needs both the rectangles and the entries, so
    // the three run in this order.
    layout();
    enter(is_folder(request.start_folder) ? request.start_folder : std::string("/"));
    draw();
    dialog_run(c.hwnd, [] { return file_chooser.done; }, c.on_open);
    dialog_close(c.hwnd);
    // Lets the next chooser open, and makes the point functions below give false.
    c.hwnd = 0;
    // After a cancel, or when the loop ran out of input, the caller's file and folder are left
    // untouched.
    if (!c.chosen) return false;
    file = c.name;
    folder = c.result_folder;
    return true;
}

bool file_chooser_point(const dialog_rect& r, int& x, int& y) {
    if (!file_chooser.hwnd) return false;
    x = r.x + r.w / 2;
    y = r.y + r.h / 2;
    dialog_to_screen(file_chooser.hwnd, x, y);
    return true;
}

bool file_chooser_entry_point(int index, int& x, int& y) {
    const file_chooser_state& c = file_chooser;
    // An entry scrolled out of view has no point to click, so it gives false.
    if (!c.hwnd || index < c.first || index >= c.first + c.rows || index >= static_cast<int>(c.entries.size()))
        return false;
    const int lh = dialog_line_height();
    // Repeats the row positions of dialog_list: with first 5 and lines of 14, entry 7 starts 1 + 2
    // * 14 = 29 pixels below the list's top.
    return file_chooser_point({c.list.x, c.list.y + 1 + (index - c.first) * lh, c.list.w, lh}, x, y);
}
