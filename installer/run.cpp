#include "installer/run.h"

#include "core/paged_array.h"
#include "core/program.h"

// The installer always ends with exit code 0, fatal ends included.
void inst_exit(int) {
    vm_shutdown();
    program_end(0);
}
