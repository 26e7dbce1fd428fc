/*
 * Both dialog entry points go through ask, which lists the printers with lpstat, gets a choice
 * from the responder or the drawn dialog, and remembers it in printing. win_print_view then copies
 * the source window's client pixels, turns them into PostScript text and spools that through a
 * temporary file handed to lp. The drawn dialog keeps its state in printing too: its procedure
 * changes that state and redraws, while a nested loop runs until done is set. Outside programs
 * start through print_run, which searches PATH itself.
 */
#include "ui/platform/print.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/render_run.h"
#include "render/render_window.h"
#include "ui/platform/compositor.h"
#include "ui/platform/cursor.h"
#include "ui/platform/native_msg.h"
#include "ui/platform/window.h"

extern char** environ;

print_state printing;

namespace {

constexpr int dialog_width = 260;
constexpr int dialog_height = 150;
constexpr int margin = 6;
constexpr int button_width = 60;

// The regular-file test matters because a directory with its search bit set would pass the access
// check alone.
bool executable(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void repaint_program_windows() {
    for (const window_rec& w : window_table)
        if (w.kind != -1) native_invalidate(w.hwnd);
}

// ---- the drawn dialog

void layout() {
    // Needs printing.hwnd set, since the boxes are worked out from the window's real size. At a
    // client width of 260, OK starts at 260 - 2 * 66 = 128 and Cancel at 194, which leaves 6
    // pixels between them and 6 at the right edge.
    const native_window* n = native_find(printing.hwnd);
    if (!n) return;
    const int lh = dialog_line_height(), bh = lh + 4;
    printing.ok = {n->width - 2 * (button_width + margin), n->height - margin - bh, button_width, bh};
    printing.cancel = {n->width - button_width - margin, printing.ok.y, button_width, bh};
    // The list fills the space between the label and the buttons. With a height of 150 and a line
    // height of 16, the buttons start at 124 and the list at 24, so it is 124 - 6 - 24 = 94 high
    // and ends one margin above them.
    printing.list = {margin, margin + lh + 2, n->width - 2 * margin, printing.ok.y - margin - (margin + lh + 2)};
}

void draw() {
    const native_window* n = native_find(printing.hwnd);
    if (!n) return;
    dialog_box(printing.hwnd, {0, 0, n->width, n->height}, dialog_face);
    dialog_text(printing.hwnd, margin, margin, n->width - 2 * margin, "Printer (1 copy):", dialog_ink);
    dialog_list(printing.hwnd, printing.list, printing.request.printers, 0, printing.selected);
    dialog_button(printing.hwnd, printing.ok, "OK");
    dialog_button(printing.hwnd, printing.cancel, "Cancel");
}

int64_t dialog_proc(const native_msg& msg) {
    // printing.hwnd is still 0 until dialog_open has returned, so a message for the new window
    // before that takes the default path.
    if (msg.hwnd != printing.hwnd) return native_default_proc(msg);
    switch (msg.type) {
    case msg_type::lbutton_down:
        // OK sets both flags while Cancel sets done alone; chosen was cleared before the dialog
        // opened and so still reads as a cancel.
        if (printing.ok.holds(msg.a, msg.b)) printing.done = printing.chosen = true;
        if (printing.cancel.holds(msg.a, msg.b)) printing.done = true;
        if (printing.list.holds(msg.a, msg.b)) {
            // With a line height of 16, a press 40 pixels below the list's top gives (40 - 1) / 16
            // = 2, the third printer. A press below the last name leaves the selection as it was.
            const int k = (msg.b - printing.list.y - 1) / dialog_line_height();
            if (k >= 0 && k < static_cast<int>(printing.request.printers.size())) printing.selected = k;
        }
        break;
    case msg_type::character:
        if (msg.a == 13) printing.done = printing.chosen = true;
        if (msg.a == 27) printing.done = true;
        break;
    case msg_type::close: printing.done = true; break;
    default: return native_default_proc(msg);
    }
    draw();
    return 0;
}

bool drawn_dialog(const print_request& request, std::string& printer) {
    // The dialog's state is shared, so only one can be open; a nested call is answered like a
    // cancel.
    if (printing.hwnd) return false;
    printing.request = request;
    const auto& list = request.printers;
    // A printer that is not in the list gives an index equal to the list's size, which the next
    // check turns into the first entry.
    printing.selected = std::max(0, static_cast<int>(std::find(list.begin(), list.end(), request.printer) - list.begin()));
    if (printing.selected >= static_cast<int>(list.size())) printing.selected = 0;
    // The flags still hold the last dialog's outcome, and a leftover done would end the new loop
    // at once.
    printing.done = printing.chosen = false;
    printing.hwnd = dialog_open(print_dialog_class, dialog_proc, request.setup ? "Print Setup" : "Print", dialog_width,
                                dialog_height);
    if (!printing.hwnd) return false;
    layout();
    draw();
    dialog_run(printing.hwnd, [] { return printing.done; }, printing.on_open);
    dialog_close(printing.hwnd);
    // Zero marks the dialog as gone; without it the next call would be refused.
    printing.hwnd = 0;
    if (!printing.chosen || list.empty()) return false;
    printer = list[static_cast<size_t>(printing.selected)];
    return true;
}

// The printer chosen, or false for a cancel or when no printer is offered.
bool ask(bool setup, std::string& printer) {
    print_request r;
    r.setup = setup;
    r.printers = print_printers();
    if (r.printers.empty()) return false;
    // The remembered printer may have left the list since it was chosen; the drawn dialog then
    // selects the first one.
    r.printer = printing.printer.empty() ? r.printers.front() : printing.printer;
    const bool chosen = printing.responder ? printing.responder(r, printer) : drawn_dialog(r, printer);
    // The name is checked for a responder as well: one that is not among the offered printers
    // counts as a cancel and is not remembered.
    if (!chosen || std::find(r.printers.begin(), r.printers.end(), printer) == r.printers.end()) return false;
    printing.printer = printer;
    return true;
}

// Spools the page through lp from a private temporary file; true when lp took it.
bool spool(const std::string& printer, const std::string& page) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string path = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/quilvar-print-XXXXXX";
    // mkstemp creates the file for its owner only and writes the final name over the X's in path,
    // so path is the real name from here on.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return false;
    // A short write counts as a failure, so a truncated page never reaches lp.
    bool written = ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
    // The close stands first so that it runs even after a failed write, and its own error also
    // stops the spooling.
    written = ::close(fd) == 0 && written;
    // print_run waits for lp to end, so the file is removed only after lp has finished with it,
    // whether or not lp succeeded.
    const bool spooled =
        written && print_run({"lp", "-d", printer, "-t", print_document_name, "-n", "1", "--", path}, nullptr) == 0;
    ::unlink(path.c_str());
    return spooled;
}

} // namespace

std::string print_find_program(const char* name) {
    const char* path = std::getenv("PATH");
    if (!name || !*name || !path) return "";
    const std::string all = path;
    size_t from = 0;
    // For "/usr/bin:/bin" the parts end at 8 and 13, and from then becomes 14, past the size,
    // which ends the loop. Empty parts are skipped and do not mean the current directory.
    while (from <= all.size()) {
        size_t end = all.find(':', from);
        if (end == std::string::npos) end = all.size();
        const std::string dir = all.substr(from, end - from);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (executable(candidate)) return candidate;
        }
        from = end + 1;
    }
    return "";
}

int print_run(const std::vector<std::string>& argv, std::string* out) {
    if (argv.empty()) return -1;
    const std::string program = print_find_program(argv[0].c_str());
    if (program.empty()) return -1;
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; the copy made onto its standard output
    // does not carry the flag and stays open.
    if (out && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading, or the read would never see the end
    // of the output.
    if (out) {
        ::close(pipe_fds[1]);
        if (spawned == 0) {
            char buf[4096];
            ssize_t n;
            // The output is drained before waitpid, because a child that fills the pipe would
            // block and never exit. An interrupted read goes round again without appending.
            while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0) out->append(buf, static_cast<size_t>(n));
        }
        ::close(pipe_fds[0]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // An exit status of 1 comes back as 1, while a child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> print_printers() {
    std::vector<std::string> printers;
    // lpstat alone is not enough: spool needs lp, so without it no printer is offered.
    if (print_find_program("lp").empty()) return printers;
    std::string out;
    if (print_run({"lpstat", "-e"}, &out) != 0) return printers;
    size_t from = 0;
    while (from < out.size()) {
        size_t end = out.find('\n', from);
        if (end == std::string::npos) end = out.size();
        std::string name = out.substr(from, end - from);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
        // A queue name never holds a blank: anything else is a notice of lpstat's.
        if (!name.empty() && name.find(' ') == std::string::npos && name[0] != '-') printers.push_back(name);
        from = end + 1;
    }
    return printers;
}

std::string print_page_postscript(const uint32_t* pixels, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::string ps;
    char line[1024];
    // Pixels become points at 72 / 300 each, so a 600 x 300 picture is scaled to 144 x 72 points.
    // The origin moves down from the top by the picture's height, and the negative height in the
    // image matrix puts the first row at the top.
    std::snprintf(line, sizeof line,
                  "%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%Pages: 1\n%%%%EndComments\n"
                  "%%%%BeginSetup\n"
                  "/setdistillerparams where { pop << /AutoFilterColorImages false /ColorImageFilter /FlateEncode "
                  "/DownsampleColorImages false /AntiAliasColorImages false >> setdistillerparams } if\n"
                  "%%%%EndSetup\n%%%%Page: 1 1\n"
                  "save\nclippath pathbbox /top exch def pop pop /left exch def newpath\n"
                  "left top %.6f sub translate %.6f %.6f scale\n"
                  "/DeviceRGB setcolorspace\n"
                  "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 0 1] "
                  "/ImageMatrix [%d 0 0 -%d 0 %d] /Interpolate false "
                  "/DataSource currentfile /ASCIIHexDecode filter >> image\n",
                  print_document_name, height * 72.0 / print_dpi, width * 72.0 / print_dpi,
                  height * 72.0 / print_dpi, width, height, width, height, height);
    ps += line;
    static const char hex[] = "0123456789abcdef";
    int column = 0;
    // The count is taken in 64 bits, and an empty picture never reads pixels. Each pixel gives six
    // hex digits, red first: 0x00FF8000 becomes ff8000. A line break follows every 32 pixels, or
    // 192 digits.
    for (int64_t i = 0; i < int64_t(width) * height; ++i) {
        const uint32_t p = pixels[i];
        for (int shift : {16, 8, 0}) {
            const unsigned v = (p >> shift) & 0xFF;
            ps += hex[v >> 4];
            ps += hex[v & 15];
        }
        if (++column == 32) {
            ps += '\n';
            column = 0;
        }
    }
    // The > ends the hex data, so the interpreter reads restore as a command again.
    ps += ">\nrestore\nshowpage\n%%EOF\n";
    return ps;
}

void win_print_setup() {
    std::string printer;
    // The name returned here is not needed, as ask has already stored it for the next dialog.
    ask(true, printer);
    repaint_program_windows();
}

int win_print_view() {
    std::string printer;
    const bool chosen = ask(false, printer);
    repaint_program_windows();
    if (!chosen) {
        win_beep();
        return 0;
    }
    // Picked only after ask has returned, so it reflects the windows as they stand once the dialog
    // is gone.
    window_rec* source = final_render_running && final_render_window ? final_render_window : render_window;
    const native_window* n = source && source->kind != -1 ? native_find(source->hwnd) : nullptr;
    if (!n) {
        win_beep();
        return 0;
    }
    win_raise(source);
    cursor_show(1);
    // The record's size, as far as the client buffer holds it.
    const int w = std::min(source->width, n->width), h = std::min(source->height, n->height);
    print_page_record page{printer, std::max(w, 0), std::max(h, 0), {}};
    // Rows are stepped by the client buffer's width but copied only to the page's width. With a
    // buffer 800 wide and a page 640 wide, row 2 covers pixels 1600 to 2239.
    for (int y = 0; y < page.height; ++y)
        page.pixels.insert(page.pixels.end(), n->pixels.begin() + int64_t(y) * n->width,
                           n->pixels.begin() + int64_t(y) * n->width + page.width);
    const bool spooled = spool(printer, print_page_postscript(page.pixels.data(), page.width, page.height));
    // The page is moved into the record only after its pixels have been used, and only when lp
    // took it.
    if (spooled) printing.pages.push_back(std::move(page));
    if (!busy_cursor) cursor_show(win_cursor_index);
    if (!spooled) win_beep();
    return spooled ? 1 : 0;
}
