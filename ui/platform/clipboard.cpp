/*
 * Keeps the last copied picture in clipboard and, on X11, offers it to other programs. A copy is
 * first turned into BMP bytes through a temporary file, then stored in the record, then handed to
 * x11_owner. Its thread starts with the first offer that finds a display, takes the selection and
 * answers paste requests until clipboard_stop(). The caller and that thread exchange offers under
 * a mutex, with a pipe to wake the thread and a condition variable to report the outcome. Without
 * X11 support the record is still filled, but nothing is offered.
 */
#include "ui/platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/file_io.h"
#include "images/image_file.h"
#include "render/render_window.h"
#include "ui/platform/compositor.h"
#include "ui/platform/window.h"

#if QUILVAR_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

clipboard_record clipboard;

namespace {

// The picture as a BMP file, through the image layer into a private temporary file.
bool bmp_bytes(const uint32_t* pixels, int width, int height, std::string& out) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string path = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/quilvar-clip-XXXXXX.bmp";
    // The 4 is the length of ".bmp", which must stay after the X's that mkstemps() replaces. The
    // file is created here, then closed and written again by path.
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    image_file* f = img_open_write("bmp", path.c_str(), nullptr, width, height, 0, nullptr);
    bool good = f != nullptr;
    std::vector<pixel32> row(static_cast<size_t>(width));
    for (int k = 0; good && k < height; ++k) {
        // k counts rows in file order and y picks the source row. For a bottom-up file of height
        // 3, k = 0, 1, 2 reads rows 2, 1, 0.
        const int y = f->bottom_up ? height - 1 - k : k;
        for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = pixel_from(pixels[int64_t(y) * width + x] & 0xFFFFFF);
        good = img_write_rows(f, row.data(), width) == width;
    }
    // img_close() stands first so that it also runs after a failed row; its own failure spoils the
    // result too.
    if (f) good = img_close(f) && good;
    if (good) {
        fio_stream in;
        good = in.open(path.c_str(), fio_read_only);
        out.clear();
        char buf[65536];
        for (size_t n; good && (n = in.read(buf, sizeof buf)) > 0;) out.append(buf, n);
        good = good && in.ok();
    }
    ::unlink(path.c_str());
    return good;
}

#if QUILVAR_HAVE_X11

// The selection's owner: one connection and one window, used by the serving thread only.
class x11_owner {
public:
    ~x11_owner() { stop(); }

    // Makes the picture the clipboard's; false when no display can be opened.
    bool offer(const std::string& bmp) {
        std::unique_lock lock(mutex_);
        // The first offer starts the thread and later ones reuse it. A failed start leaves thread_
        // unjoinable, so the next offer tries again.
        if (!thread_.joinable() && !start()) return false;
        data_ = bmp;
        failed_ = false;
        want_ = ++offers_;
        const char wake = 1;
        // The byte ends the endless poll() in serve(). The thread then needs mutex_, which becomes
        // free once the wait below releases it, so it sees data_ and want_ complete.
        if (::write(wake_[1], &wake, 1) != 1) return false;
        // The selection is ours before the copy returns, so that a paste right after finds it.
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return owned_ == want_ || failed_; }) && !failed_;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            quit_ = true;
            const char wake = 1;
            (void)!::write(wake_[1], &wake, 1);
        }
        // Joined outside the lock, because serve() must take mutex_ to see quit_; holding it here
        // would deadlock. The pipe is closed only once its reader is gone.
        thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
        quit_ = failed_ = false;
        owned_ = want_ = 0;
    }

private:
    bool start() {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) return false;
        display_ = XOpenDisplay(name);
        if (!display_) return false;
        if (::pipe2(wake_, O_CLOEXEC) != 0) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return false;
        }
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, window_, PropertyChangeMask);
        clipboard_atom_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_atom_ = XInternAtom(display_, "TARGETS", False);
        bmp_atom_ = XInternAtom(display_, "image/bmp", False);
        timestamp_atom_ = XInternAtom(display_, "TIMESTAMP", False);
        const long words = XExtendedMaxRequestSize(display_) ? XExtendedMaxRequestSize(display_) : XMaxRequestSize(display_);
        // X gives the limit in units of four bytes, and 1024 bytes are kept back for the rest of
        // the request. A limit of 65535 words leaves 262140 - 1024 = 261116 bytes of picture.
        max_bytes_ = static_cast<size_t>(words) * 4 - 1024;
        XFlush(display_);
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    void serve() {
        const int xfd = ConnectionNumber(display_);
        for (;;) {
            // Xlib may already have read events into its own queue, for instance during XSync() in
            // take(). The socket would then show nothing to poll(), so the queue is emptied before
            // each wait.
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == SelectionRequest) answer(e.xselectionrequest);
                if (e.type == SelectionClear) {
                    std::lock_guard lock(mutex_);
                    owned_ = 0;
                    clipboard.on_display = false;
                }
            }
            pollfd p[2] = {{xfd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) continue;
            if (p[1].revents & POLLIN) {
                char buf[16];
                (void)!::read(wake_[0], buf, sizeof buf);
                std::lock_guard lock(mutex_);
                if (quit_) break;
                // Several wake bytes may be read at once; comparing the numbers makes one take()
                // serve the latest offer.
                if (want_ != owned_) take();
            }
        }
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
        display_ = nullptr;
    }

    // Under the lock.
    void take() {
        XSetSelectionOwner(display_, clipboard_atom_, window_, CurrentTime);
        XSync(display_, False);
        if (XGetSelectionOwner(display_, clipboard_atom_) == window_) {
            owned_ = want_;
            clipboard.on_display = true;
        } else {
            // Lets offer() return at once instead of waiting out its five seconds.
            failed_ = true;
        }
        changed_.notify_all();
    }

    void answer(const XSelectionRequestEvent& r) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = r.display;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // None tells the requestor that it was refused. It stays so for an unknown target, for a
        // picture over max_bytes_, or when the selection is not ours; a reply is sent in each
        // case.
        reply.property = None;
        const Atom property = r.property != None ? r.property : r.target;  // clients of old
        // Held while data_ is sent, so that a new offer cannot replace the bytes midway.
        std::lock_guard lock(mutex_);
        if (r.selection == clipboard_atom_ && owned_ != 0) {
            if (r.target == targets_atom_) {
                const Atom targets[] = {targets_atom_, timestamp_atom_, bmp_atom_};
                XChangeProperty(display_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(targets), 3);
                reply.property = property;
            } else if (r.target == bmp_atom_ && data_.size() <= max_bytes_) {
                XChangeProperty(display_, r.requestor, property, bmp_atom_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data_.data()), static_cast<int>(data_.size()));
                reply.property = property;
            } else if (r.target == timestamp_atom_) {
                const long t = CurrentTime;
                XChangeProperty(display_, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&t), 1);
                reply.property = property;
            }
        }
        XSendEvent(display_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    // Guards data_, the offer numbers and the two flags. The display, window and atoms need no
    // lock: start() sets them before the thread exists, and afterwards only the thread uses them.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_atom_ = 0, targets_atom_ = 0, bmp_atom_ = 0, timestamp_atom_ = 0;
    size_t max_bytes_ = 0;
    int wake_[2] = {-1, -1};
    std::string data_;
    // want_ is the latest offer and owned_ the one the selection is held for, 0 meaning none. The
    // first copy makes both 1; losing the selection sets owned_ to 0; the next copy sets want_ to
    // 2. Numbers start at 1, so a new offer always differs from "none".
    uint64_t offers_ = 0, want_ = 0, owned_ = 0;
    bool quit_ = false, failed_ = false;
};

x11_owner owner;

bool offer_on_display(const std::string& bmp) { return owner.offer(bmp); }
void stop_display() { owner.stop(); }

#else

bool offer_on_display(const std::string&) { return false; }
void stop_display() {}

#endif

} // namespace

bool clipboard_set_image(const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::string bmp;
    if (!bmp_bytes(pixels, width, height, bmp)) return false;
    clipboard.width = width;
    clipboard.height = height;
    clipboard.pixels.assign(pixels, pixels + int64_t(width) * height);
    clipboard.bmp = bmp;
    clipboard.on_display = offer_on_display(bmp);
    // True even when no display took the picture, since the record holds it.
    return true;
}

int win_copy_view_to_clipboard() {
    const native_window* n = render_window && render_window->kind != -1 ? native_find(render_window->hwnd) : nullptr;
    if (!n || n->width <= 0 || n->height <= 0) {
        win_beep();
        return 0;
    }
    // The view and its window can differ in size; the smaller of each keeps the copy within
    // n->pixels, whose rows are n->width long.
    const int w = std::min(render_window->width, n->width), h = std::min(render_window->height, n->height);
    std::vector<uint32_t> area;
    area.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        area.insert(area.end(), n->pixels.begin() + int64_t(y) * n->width, n->pixels.begin() + int64_t(y) * n->width + w);
    if (!clipboard_set_image(area.data(), w, h)) {
        win_beep();
        return 0;
    }
    return 1;
}

void clipboard_stop() {
    stop_display();
    clipboard.on_display = false;
}
