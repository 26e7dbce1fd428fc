#include "installer/run.h"

#include <cstdio>

#include "core/paged_array.h"
#include "core/program.h"

// The installer always ends with exit code 0, fatal ends included.
void inst_exit(int) {
    vm_shutdown();
    program_end(0);
}

const char* inst_resource_name(const char* suffix) {
    static char name[64];
    std::snprintf(name, sizeof name, "%s%s", g_profile.resource_prefix, suffix ? suffix : "");
    return name;
}
