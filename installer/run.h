// The installer's run sequence and its end. It has no main loop: it starts, waits with its splash, runs
// the one installation and ends, always with exit code 0.
#pragma once

#include <cstdint>

// Starts the modules, reads the renderer's preferences, waits with the splash, installs once and ends.
[[noreturn]] void inst_run();
// The interface and the picture catalogue read, the splash shown; events pumped until 3 seconds of the
// calendar clock have passed or the splash was closed; the shader library then emptied.
void inst_startup_wait();
// "open.tga" of the start-up folder, when there is one, is read and coded and then released: nothing of
// it remains.
void inst_preload_open_picture();
// The shutdown: no preferences are written; the process ends with 0 whatever the code.
[[noreturn]] void inst_exit(int code = 0);
// The paged memory's handler: codes 1 and 4 alert 32, 2 alert 31, 3 and 6 alert 30, each fatal after
// freeing what memory can go; every other code is ignored.
void inst_vm_error(int code);

// The installer's resource file name: its prefix followed by the suffix ("%d.itf", "%d.mes", "%d.mnu",
// ".pal", ".def", ".prf", ".cmd"), in a buffer that the next call reuses.
const char* inst_resource_name(const char* suffix);
