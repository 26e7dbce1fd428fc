#include "materials/shader_library.h"

// The list is read once the library comes; until then it is never available.
int32_t lib_language = 0;

int lib_read_list() { return 0; }
const lib_entry* lib_find_shader(const char*, int32_t*) { return nullptr; }
