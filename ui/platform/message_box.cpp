#include "ui/platform/message_box.h"

#include <cstdio>

#include "ui/platform/platform.h"

message_box_state message_boxes;

// Until the event pumps exist the box cannot wait for its answer: it is kept, and on a display also told on
// the error stream so that it is not lost.
int plat_message_box(const char* title, const char* text, box_icon icon) {
    message_boxes.shown.push_back({title ? title : "", text ? text : "", icon});
    if (!plat_headless()) std::fprintf(stderr, "%s %s\n", title ? title : "", text ? text : "");
    return 1;
}
