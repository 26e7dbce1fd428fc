#include "ui/status_line.h"

#include "core/messages.h"

// Nothing is shown before the status line exists.
void status_clear() {}
void status_show_text(int, int, int) {}
void status_show_default() {}

void status_show_message_timed(int n) {
    msg_format_warning(n);
    status_show_text(1, 1, 1);
}
