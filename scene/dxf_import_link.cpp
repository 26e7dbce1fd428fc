/*
 * Defines the byte counters that pace the import's progress updates.
 */
#include "scene/dxf_import_link.h"

int64_t import_file_size = 0;
int64_t import_progress_step = 1;
int64_t import_progress_last = 0;
