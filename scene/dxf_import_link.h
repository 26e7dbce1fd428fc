// What the DXF reader takes from the running import: the source's size and the progress counters.
#pragma once

#include <cstdint>

extern int64_t import_file_size;     // bytes of the source, measured before the conversion
extern int64_t import_progress_step; // bytes between two progress updates, at least 1
extern int64_t import_progress_last; // source position of the last progress update
