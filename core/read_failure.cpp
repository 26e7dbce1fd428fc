#include "core/read_failure.h"

#include "core/messages.h"
#include "core/program.h"

int read_guard_depth = 0;

void read_fail(int alert) {
    if (read_guard_depth > 0) {
        err_alert(0);
        throw read_failure{alert};
    }
    err_alert(1);
    program_end(-1); // a fatal alert does not come back; this keeps the promise if it ever did
}
