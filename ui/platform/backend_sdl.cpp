// The display backend: one SDL window whose surface shows the frame.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui/platform/backend.h"
#include "ui/platform/codepage.h"

namespace {

class sdl_backend : public plat_backend {
public:
    ~sdl_backend() override { close(); }
    const char* name() const override { return "display"; }

    bool open(int width, int height) override {
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        video_ = true;
        Uint32 flags = SDL_WINDOW_SHOWN;
        int x = 0, y = 0;
        const bool maximised = width <= 0 || height <= 0;
        if (maximised) {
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
                SDL_PumpEvents();
                SDL_Delay(10);
            }
        }
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) {
            close();
            return false;
        }
        make_frame(s->w, s->h);
        return true;
    }

    void close() override {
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
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return;
        const plat_surface f = frame();
        const int w = std::min(s->w, f.width), h = std::min(s->h, f.height);
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, f.pixels, f.stride * 4, s->format->format, s->pixels,
                          s->pitch);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(window_);
    }

    void set_title(const char* text) override {
        if (window_) SDL_SetWindowTitle(window_, cp1252_to_utf8(text).c_str());
    }

    // Four short tones of different pitch; nothing when there is no sound device.
    void beep(beep_kind kind) override {
        if (!audio_tried_) {
            audio_tried_ = true;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{};
                want.freq = 22050;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = 512;
                audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
                if (audio_) SDL_PauseAudioDevice(audio_, 0);
            }
        }
        if (!audio_) return;
        static constexpr double pitch[4] = {880.0, 660.0, 990.0, 440.0};
        const double hz = pitch[static_cast<int>(kind)];
        std::vector<int16_t> tone(22050 / 8);
        for (size_t i = 0; i < tone.size(); ++i) {
            const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(tone.size());
            tone[i] = static_cast<int16_t>(8000.0 * fade * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 22050.0));
        }
        SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
    }

    uint32_t ticks_ms() override { return SDL_GetTicks(); }

private:
    SDL_Window* window_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    bool video_ = false;
    bool audio_tried_ = false;
};

} // namespace

std::unique_ptr<plat_backend> make_display_backend() { return std::make_unique<sdl_backend>(); }
