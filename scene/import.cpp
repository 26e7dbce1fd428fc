#include "scene/import.h"

#include <cstring>

#include "core/strings.h"

int import_file_type(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot) return -1;
    const char* ext = dot + 1;
    if (text_compare_nocase(ext, "gs1") == 0) return 2;
    if (text_compare_nocase(ext, "dxf") == 0) return 3;
    if (text_compare_nocase(ext, "syn") == 0) return 5;
    return -1;
}
