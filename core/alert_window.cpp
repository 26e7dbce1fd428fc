#include "core/messages.h"

// The alert window and the installer's message box need the interface windows; until they exist an alert
// goes where one goes when its window cannot be opened: to the error file.
int err_alert_show(int fatal) {
    err_write_file(msg_buffer);
    if (fatal) err_end_program(-1);
    return 0;
}
