// The converters' entries, one per import type: each reads import_source_path between import_begin and
// import_finish.
#pragma once

// The GS1 converter: 1 when the scene was converted and loaded.
int gs1_convert_file();
// The DXF import: opens its options window, whose OK runs the conversion.
int dxf_open_options();
// The "syn" converter: 1 when the scene was converted and loaded.
int syn_convert_file();
