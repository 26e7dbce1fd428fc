// The import of CAD files (only what the file tests need so far).
#pragma once

// 2 for a GS1 file, 3 for DXF, 5 for "syn", -1 otherwise, by the extension after the last '.' in any case.
int import_file_type(const char* name);
