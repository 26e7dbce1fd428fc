// The system message box: a titled box with a text, an icon and an OK button.
#pragma once

#include <string>
#include <vector>

enum class box_icon : uint8_t { information, warning, error };

struct plat_box_record {
    std::string title;
    std::string text;
    box_icon icon;
};

struct message_box_state {
    std::vector<plat_box_record> shown;  // every box shown, oldest first
};
extern message_box_state message_boxes;

// Shows the box until it is answered; 1 (OK).
int plat_message_box(const char* title, const char* text, box_icon icon);
