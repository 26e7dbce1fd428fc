#include "app/run.h"

#include "core/messages.h"
#include "core/paged_array.h"
#include "core/program.h"

void app_quit(int code) {
    vm_shutdown();
    program_end(code);
}

// Disk failures of the paged memory are fatal alerts; the two notices only inform.
void app_vm_error(int code) {
    switch (code) {
    case 1:
    case 4: err_format(32); break;
    case 2: err_format(31); break;
    case 3:
    case 6: err_format(30); break;
    default: return;
    }
    err_alert(1);
}
