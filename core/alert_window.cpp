#include "core/messages.h"
#include "core/program.h"
#include "ui/platform/message_box.h"

namespace {

// The installer shows its alerts in the system message box.
int installer_alert(int fatal) {
    alert_open = 1;
    alert_allowed = 0;
    plat_message_box("Tessor Shaders Installer", msg_buffer, box_icon::information);
    alert_open = 0;
    alert_allowed = 1;
    if (fatal) err_end_program(0);
    return 0;
}

} // namespace

// The renderer's alert window needs the interface windows; until they exist an alert goes where one goes
// when its window cannot be opened: to the error file.
int err_alert_show(int fatal) {
    if (g_profile.installer) return installer_alert(fatal);
    err_write_file(msg_buffer);
    if (fatal) err_end_program(-1);
    return 0;
}
