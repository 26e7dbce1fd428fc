// The backend: what the platform layer needs of the system it runs on. It owns the frame (the pixels of
// the one system window, composed by our compositor), shows it, gives the raw input, the clocks, the
// cursor shape and the sounds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/platform/surface.h"

// The system sounds of the message beeps.
enum class beep_kind : uint8_t { information, warning, question, error };

// Input as the system gives it, before it becomes messages. Positions are frame coordinates.
enum class raw_kind : uint8_t {
    pointer_move,
    button_down,
    button_up,
    key_down,     // key: a plat_key; repeat when the system repeats a held key
    key_up,
    text,         // text: characters typed, Western code page
    drop,         // files dropped at (x, y)
    frame_close,  // the close button of the system window
    session_end,  // the system asks the program to end
    activation,   // the program became the active application (button 1) or stopped being it (button 0)
};

struct raw_event {
    raw_kind kind = raw_kind::pointer_move;
    int x = 0, y = 0;
    int button = 0;  // 1 left, 2 middle, 3 right
    uint8_t key = 0;
    bool repeat = false;
    std::string text;
    std::vector<std::string> files;
};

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
    // The calendar clock in whole seconds.
    virtual int64_t calendar_seconds() = 0;
    // The next raw event; false at once when none waits (never blocks).
    virtual bool poll_event(raw_event& out) = 0;
    // Shows the cursor of a cursor-table identifier (a system cursor or a program cursor picture).
    virtual void show_cursor(int id) = 0;
    // Switches the system's screen saver on or off; 1 when done.
    virtual int set_screensaver(bool enabled) = 0;
    // A step found nothing to do. A caller that spins on such steps gives the system a moment now and then,
    // never longer than a millisecond.
    virtual void idle() = 0;
    // Called at the start of every pump step.
    virtual void step() {}
    // The program's icon: width x height pixels, 0x00RRGGBB, 0xFFFFFFFF transparent.
    virtual void set_icon(const uint32_t* pixels, int width, int height) {
        (void)pixels;
        (void)width;
        (void)height;
    }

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

// The headless backend: the frame stays in memory, input is injected, sounds, titles and cursors are
// recorded. Time is virtual (it moves only when told) unless real_time is set.
class headless_backend : public plat_backend {
public:
    const char* name() const override { return "headless"; }
    bool open(int width, int height) override;
    void close() override;
    void present() override;
    void set_title(const char* text) override;
    void beep(beep_kind kind) override { beeps.push_back(kind); }
    uint32_t ticks_ms() override;
    int64_t calendar_seconds() override;
    bool poll_event(raw_event& out) override;
    void show_cursor(int id) override { cursor = id; }
    int set_screensaver(bool enabled) override {
        screensaver = enabled;
        return 1;
    }
    void idle() override;
    void step() override;
    void set_icon(const uint32_t* pixels, int width, int height) override {
        icon.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    }

    void inject(raw_event e) { input.push_back(std::move(e)); }
    void advance_ms(uint32_t ms) { elapsed_ms += ms; }

    bool real_time = false;
    uint64_t elapsed_ms = 0;            // virtual time since the start
    uint32_t auto_advance_ms = 0;       // virtual time that passes at each step with nothing to do
    uint32_t tick_read_advance_ms = 0;  // virtual time that passes at every read of the tick counter
    // Called at every pump step (not again from inside itself): tests and the sample run act from it.
    std::function<void()> step_hook;
    int64_t calendar_start = 946684800; // the calendar clock at virtual time 0
    std::deque<raw_event> input;
    std::vector<beep_kind> beeps;
    std::vector<char> title;            // the frame's title, terminated
    std::vector<uint32_t> presented;    // the frame as last shown
    int presents = 0;
    std::function<void()> on_present;   // runs after every present (tests watch frames through it)
    int cursor = 0;                     // the cursor-table identifier last shown (0: none yet)
    bool screensaver = true;
    std::vector<uint32_t> icon;         // the program's icon as last set (16 x 16)

private:
    bool in_step_hook = false;
    uint32_t idle_tick = 0;  // real time: steps with nothing to do within this tick
    int idle_steps = 0;
};

// The display backend on SDL2; null when this build or this system has none.
std::unique_ptr<plat_backend> make_display_backend();
