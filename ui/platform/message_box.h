// The system message box: a titled box with a text, an icon and an OK button, drawn in the frame above
// every window. It is modal: until it is answered (the button, Return, Escape, Space or its close box) it
// takes the messages itself, and input meant for other windows is dropped.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/platform/surface.h"

enum class box_icon : uint8_t { information, warning, error };

struct plat_box_record {
    std::string title;
    std::string text;
    box_icon icon;
    bool answered = false;  // false: closed because no answer could come (headless, input exhausted)
};

struct message_box_state {
    std::vector<plat_box_record> shown;  // every box shown, oldest first
    // Headless: false answers every box at once; true makes boxes wait on the message path like on a
    // display, until the injected input runs out.
    bool wait = false;
    std::function<void()> on_open;       // called once the box shows (tests give their answer here)
    int open = 0;                        // the native window of the box on screen
    plat_rect button{0, 0, 0, 0};        // its OK button, screen coordinates
    bool button_down = false;
    bool answered = false;
};
extern message_box_state message_boxes;

constexpr const char* message_box_class = "Quilvaris::MessageBox";

// Shows the box until it is answered; 1 (OK).
int plat_message_box(const char* title, const char* text, box_icon icon);
// The box's window procedure (registered when the layer starts).
int64_t plat_message_box_proc(const struct native_msg& msg);
