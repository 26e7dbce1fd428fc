// The converters still to come: they convert nothing.
#include "scene/import_converters.h"

int gs1_convert_file() { return 0; }
int dxf_open_options() { return 0; }
int syn_convert_file() { return 0; }
