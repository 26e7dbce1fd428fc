// The DXF options window is still to come: until then the DXF import converts nothing.
#include "scene/import_converters.h"

int dxf_open_options() { return 0; }
