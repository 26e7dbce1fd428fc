// The display backend: one SDL window whose surface shows the frame, and whose events are the raw input.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "ui/platform/backend.h"
#include "ui/platform/codepage.h"
#include "ui/platform/cursor.h"
#include "ui/platform/keyboard.h"

namespace {

// Maps SDL's layout-dependent key symbol to the program's own key codes. The three ranges are
// mapped by offset, so key_a, key_0 and key_f1 must each start an unbroken run in the same order
// as SDL's: SDLK_c becomes key_a + 2. A key without a case becomes key_other, so it is still
// reported.
uint8_t key_of(const SDL_Keysym& k) {
    const SDL_Keycode c = k.sym;
    if (c >= SDLK_a && c <= SDLK_z) return static_cast<uint8_t>(key_a + (c - SDLK_a));
    if (c >= SDLK_0 && c <= SDLK_9) return static_cast<uint8_t>(key_0 + (c - SDLK_0));
    if (c >= SDLK_F1 && c <= SDLK_F12) return static_cast<uint8_t>(key_f1 + (c - SDLK_F1));
    switch (c) {
    case SDLK_BACKSPACE: return key_backspace;
    case SDLK_TAB: return key_tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key_return;
    case SDLK_ESCAPE: return key_escape;
    case SDLK_SPACE: return key_space;
    case SDLK_LSHIFT: return key_left_shift;
    case SDLK_RSHIFT: return key_right_shift;
    case SDLK_LCTRL: return key_left_ctrl;
    case SDLK_RCTRL: return key_right_ctrl;
    case SDLK_LALT: return key_left_alt;
    case SDLK_RALT: return key_right_alt;
    case SDLK_LEFT: return key_left;
    case SDLK_UP: return key_up;
    case SDLK_RIGHT: return key_right;
    case SDLK_DOWN: return key_down;
    case SDLK_INSERT: return key_insert;
    case SDLK_DELETE: return key_delete;
    case SDLK_HOME: return key_home;
    case SDLK_END: return key_end;
    case SDLK_PAGEUP: return key_page_up;
    case SDLK_PAGEDOWN: return key_page_down;
    default: return key_other;
    }
}

SDL_SystemCursor system_cursor_of(int id) {
    switch (id) {
    case cursor_id_busy_arrow: return SDL_SYSTEM_CURSOR_WAITARROW;
    case cursor_id_text_beam: return SDL_SYSTEM_CURSOR_IBEAM;
    case cursor_id_no_entry: return SDL_SYSTEM_CURSOR_NO;
    case cursor_id_size_all: return SDL_SYSTEM_CURSOR_SIZEALL;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Owns the SDL window, its cursors and the audio device. SDL events wait in SDL's own queue until
// poll_event() translates them one at a time, and drawing goes to the frame made in open(), which
// present() copies to the window.
class sdl_backend : public plat_backend {
public:
    ~sdl_backend() override { close(); }
    const char* name() const override { return "display"; }

    bool open(int width, int height) override {
        // Without this hint SDL follows the closing of the last window with SDL_QUIT, which
        // translate() reports as session_end rather than a mere frame_close.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // Set before the window is made, so that close() shuts SDL down again if a later step of
        // open() fails.
        video_ = true;
        Uint32 flags = SDL_WINDOW_SHOWN;
        int x = 0, y = 0;
        const bool maximised = width <= 0 || height <= 0;
        if (maximised) {
            // These bounds remain in use if SDL_GetDisplayUsableBounds() fails, since its result
            // is not tested.
            SDL_Rect r{0, 0, 1280, 1024};
            SDL_GetDisplayUsableBounds(0, &r);
            x = r.x;
            y = r.y;
            width = r.w;
            height = r.h;
            flags |= SDL_WINDOW_MAXIMIZED | SDL_WINDOW_RESIZABLE;
        }
        window_ = SDL_CreateWindow("", x, y, width, height, flags);
        if (!window_) {
            close();
            return false;
        }
        if (maximised) {
            // Let the window manager settle the maximised size before the frame takes it (bounded).
            for (int i = 0; i < 30; ++i) {
                // Thirty rounds of 10 ms make at most about 300 ms of waiting. Pumping only
                // gathers events; they stay queued for poll_event().
                SDL_PumpEvents();
                SDL_Delay(10);
            }
        }
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) {
            close();
            return false;
        }
        // The frame takes the size of the surface actually obtained, which can differ from the
        // size asked for.
        make_frame(s->w, s->h);
        SDL_StartTextInput();
        return true;
    }

    // Can be called at any stage and more than once: each resource is tested and then reset, so
    // the failure paths of open() and the destructor share it. Cursors, audio device and window go
    // before SDL_Quit(), which ends the subsystems they belong to.
    void close() override {
        for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
        cursors_.clear();
        drop_files_.clear();
        dropping_ = false;
        if (audio_) SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        if (window_) SDL_DestroyWindow(window_);
        window_ = nullptr;
        if (video_ || audio_tried_) SDL_Quit();
        video_ = audio_tried_ = false;
        free_frame();
    }

    void present() override {
        if (!window_) return;
        // Asked for afresh each time, because SDL invalidates the old surface when the window is
        // resized.
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return;
        const plat_surface f = frame();
        // The window can change size while the frame keeps the one from open(), so only the part
        // common to both is copied, which keeps the conversion inside both buffers.
        const int w = std::min(s->w, f.width), h = std::min(s->h, f.height);
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
        // Pitches are in bytes and the frame's stride is in pixels, hence the factor 4. The
        // conversion also adapts the frame to whatever pixel format the window uses.
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, f.pixels, f.stride * 4, s->format->format, s->pixels,
                          s->pitch);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(window_);
    }

    void set_icon(const uint32_t* pixels, int width, int height) override {
        if (!window_) return;
        std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
        // The value 0xFFFFFFFF marks a transparent pixel. Any other value gets full alpha, so
        // white given as 0x00FFFFFF stays opaque white.
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = pixels[i] == 0xFFFFFFFF ? 0 : 0xFF000000 | pixels[i];
        // The surface borrows argb's memory without copying it, so it has to be freed before argb
        // goes out of scope.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
    }

    void set_title(const char* text) override {
        if (window_) SDL_SetWindowTitle(window_, cp1252_to_utf8(text).c_str());
    }

    // Four short tones of different pitch; nothing when there is no sound device.
    void beep(beep_kind kind) override {
        if (!audio_tried_) {
            // Marked before trying, so a machine without sound is asked once and later beeps
            // return quietly. close() clears the mark.
            audio_tried_ = true;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{};
                want.freq = 22050;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = 512;
                audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
                // SDL opens a device paused; queued tones would stay silent without this call.
                if (audio_) SDL_PauseAudioDevice(audio_, 0);
            }
        }
        if (!audio_) return;
        static constexpr double pitch[4] = {880.0, 660.0, 990.0, 440.0};
        // The kind is used directly as an index, so its values must stay within 0 to 3.
        const double hz = pitch[static_cast<int>(kind)];
        // 22050 / 8 gives 2756 samples, about an eighth of a second. The fade falls linearly from
        // 1 to almost 0, and SDL_QueueAudio() copies the samples, so the local vector may go
        // afterwards. Beeps in quick succession play one after another.
        std::vector<int16_t> tone(22050 / 8);
        for (size_t i = 0; i < tone.size(); ++i) {
            const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(tone.size());
            tone[i] = static_cast<int16_t>(8000.0 * fade * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 22050.0));
        }
        SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
    }

    uint32_t ticks_ms() override { return SDL_GetTicks(); }
    int64_t calendar_seconds() override { return static_cast<int64_t>(std::time(nullptr)); }

    bool poll_event(raw_event& out) override {
        if (!window_) return false;
        // The system is asked at most once a millisecond; steps in a tight loop only look at what came.
        const uint32_t now = SDL_GetTicks();
        if (now != last_pump_) {
            last_pump_ = now;
            SDL_PumpEvents();
        }
        SDL_Event e;
        // SDL_PeepEvents() does not pump by itself. Events that translate() turns down are
        // consumed here, and the loop goes on until one yields a raw_event or the queue is empty,
        // so out has meaning only when the result is true.
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            if (translate(e, out)) return true;
        return false;
    }

    void show_cursor(int id) override {
        if (!video_) return;
        auto found = cursors_.find(id);
        // Cursors are made on first use and kept by id. If one cannot be made, the current cursor
        // stays and the next call tries again.
        SDL_Cursor* c = found != cursors_.end() ? found->second : make_cursor(id);
        if (c) SDL_SetCursor(c);
    }

    int set_screensaver(bool enabled) override {
        if (!video_) return 0;
        if (enabled)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
        return 1;
    }

    void idle() override {
        const uint32_t now = SDL_GetTicks();
        if (now != idle_tick_) {
            idle_tick_ = now;
            idle_steps_ = 0;
        }
        // Sleeps only after 64 idle steps within one millisecond tick. When steps take longer, the
        // tick changes first and the count starts again, so a loop doing real work is not slowed.
        if (++idle_steps_ >= 64) {
            idle_steps_ = 0;
            SDL_Delay(1);
        }
    }

private:
    bool translate(SDL_Event& e, raw_event& out) {
        out = raw_event{};
        switch (e.type) {
        case SDL_MOUSEMOTION:
            out.kind = raw_kind::pointer_move;
            out.x = e.motion.x;
            out.y = e.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? raw_kind::button_down : raw_kind::button_up;
            out.x = e.button.x;
            out.y = e.button.y;
            out.button = e.button.button;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = e.type == SDL_KEYDOWN ? raw_kind::key_down : raw_kind::key_up;
            out.key = key_of(e.key.keysym);
            out.repeat = e.key.repeat != 0;
            return true;
        case SDL_TEXTINPUT:
            out.kind = raw_kind::text;
            out.text = utf8_to_cp1252(e.text.text);
            // Text with no character in the code page converts to nothing and is not reported.
            return !out.text.empty();
        case SDL_DROPBEGIN:
            dropping_ = true;
            // Drops what an earlier, uncompleted sequence may have left behind.
            drop_files_.clear();
            return false;
        case SDL_DROPFILE: {
            if (e.drop.file) drop_files_.push_back(e.drop.file);
            // SDL hands over ownership of the string; push_back() has already copied it.
            SDL_free(e.drop.file);
            // Within a begin/complete pair the files are gathered into one event. A file that
            // arrives outside such a pair is reported at once as a drop of its own.
            if (dropping_) return false;
            return finish_drop(out);
        }
        case SDL_DROPTEXT:
            // Dropped text is ignored, but its string still has to be freed.
            SDL_free(e.drop.file);
            return false;
        case SDL_DROPCOMPLETE: dropping_ = false; return finish_drop(out);
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.kind = raw_kind::frame_close;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                out.kind = raw_kind::activation;
                // For an activation event, button carries the new state: 1 for focus gained, 0 for
                // focus lost.
                out.button = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
                return true;
            }
            // The frame still holds the last picture, so uncovering the window needs no event for
            // the program, just another copy.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
            return false;
        case SDL_QUIT: out.kind = raw_kind::session_end; return true;
        default: return false;
        }
    }

    // The drop lands where the pointer is: the system's drop events carry no position.
    bool finish_drop(raw_event& out) {
        // A sequence without files, such as one of text only, ends without an event.
        if (drop_files_.empty()) return false;
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        out.kind = raw_kind::drop;
        // Both positions are in screen coordinates, so the difference is relative to the window:
        // pointer 500,300 over a window at 120,80 gives 380,220.
        out.x = gx - wx;
        out.y = gy - wy;
        out.files.clear();
        for (std::string& f : drop_files_) out.files.push_back(utf8_to_cp1252(f.c_str()));
        drop_files_.clear();
        return true;
    }

    SDL_Cursor* make_cursor(int id) {
        SDL_Cursor* c = nullptr;
        if (const cursor_picture* p = cursor_picture_of(id)) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!s) return nullptr;
            for (int y = 0; y < 16; ++y) {
                // Rows are found through the byte pitch, since SDL may pad them beyond 16 pixels.
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < 16; ++x) {
                    const char ch = p->rows[static_cast<size_t>(y)][x];
                    // '#' is opaque black, '.' opaque white, and anything else transparent.
                    row[x] = ch == '#' ? 0xFF000000 : ch == '.' ? 0xFFFFFFFF : 0;
                }
            }
            c = SDL_CreateColorCursor(s, p->hot_x, p->hot_y);
            SDL_FreeSurface(s);
        } else {
            c = SDL_CreateSystemCursor(system_cursor_of(id));
        }
        // The map owns the cursor from here on; close() frees it.
        if (c) cursors_[id] = c;
        return c;
    }

    SDL_Window* window_ = nullptr;
    uint32_t last_pump_ = 0;
    uint32_t idle_tick_ = 0;  // steps with nothing to do within this tick
    int idle_steps_ = 0;
    std::map<int, SDL_Cursor*> cursors_;
    std::vector<std::string> drop_files_;
    bool dropping_ = false;
    SDL_AudioDeviceID audio_ = 0;
    bool video_ = false;
    bool audio_tried_ = false;
};

} // namespace

std::unique_ptr<plat_backend> make_display_backend() { return std::make_unique<sdl_backend>(); }
