// The backend: what the platform layer needs of the system it runs on. It owns the frame (the pixels of
// the one system window, composed by our compositor), shows it, and gives the tick counter and the sounds.
// Raw input, the cursor and the other clocks join this interface with the event pumps.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/platform/surface.h"

// The system sounds of the message beeps.
enum class beep_kind : uint8_t { information, warning, question, error };

class plat_backend {
public:
    virtual ~plat_backend() = default;

    virtual const char* name() const = 0;
    // Makes the frame of width x height (0, 0: the size the system gives) and, on a display, its window.
    virtual bool open(int width, int height) = 0;
    virtual void close() = 0;
    // Shows the frame as it is now.
    virtual void present() = 0;
    virtual void set_title(const char* text) = 0;  // Western code page
    virtual void beep(beep_kind kind) = 0;
    // The system's millisecond tick counter; it wraps, so differences are taken unsigned.
    virtual uint32_t ticks_ms() = 0;

    plat_surface frame() { return {frame_.data(), frame_width_, frame_height_, frame_width_}; }
    int frame_width() const { return frame_width_; }
    int frame_height() const { return frame_height_; }

protected:
    void make_frame(int width, int height) {
        frame_width_ = width;
        frame_height_ = height;
        frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    void free_frame() {
        frame_.clear();
        frame_.shrink_to_fit();
        frame_width_ = frame_height_ = 0;
    }

private:
    std::vector<uint32_t> frame_;
    int frame_width_ = 0;
    int frame_height_ = 0;
};

// The headless backend: the frame stays in memory, time is virtual, sounds and titles are recorded.
class headless_backend : public plat_backend {
public:
    const char* name() const override { return "headless"; }
    bool open(int width, int height) override;
    void close() override;
    void present() override;
    void set_title(const char* text) override;
    void beep(beep_kind kind) override { beeps.push_back(kind); }
    uint32_t ticks_ms() override { return ticks; }

    uint32_t ticks = 0;                 // advanced by whoever drives the test
    std::vector<beep_kind> beeps;
    std::vector<char> title;            // the frame's title, terminated
    std::vector<uint32_t> presented;    // the frame as last shown
    int presents = 0;
};

// The display backend on SDL2; null when this build or this system has none.
std::unique_ptr<plat_backend> make_display_backend();
