// The installer's run sequence and its end.
#pragma once

[[noreturn]] void inst_exit(int code = 0);

// The installer's resource file name: its prefix followed by the suffix (".pal", "%d.mes"), in a buffer
// that the next call reuses.
const char* inst_resource_name(const char* suffix);
