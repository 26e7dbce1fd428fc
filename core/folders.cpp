#include "core/folders.h"

#include <unistd.h>

#include <climits>

folder_rec folder_startup;
folder_rec folder_resource;
folder_rec folder_shaders;
folder_rec folder_document;

void folder_init() {
    char cwd[PATH_MAX];
    folder_startup = folder_rec{getcwd(cwd, sizeof cwd) ? cwd : "", 0, true};
    folder_resource = folder_rec{};
    folder_shaders = folder_rec{};
    folder_document = folder_rec{folder_startup.path, 0, true};
}

int folder_enter(int, const char* path) {
    if (!path || !*path) return 0;
    return chdir(path) == 0 ? 1 : 0;
}

int folder_enter_startup() { return folder_enter(folder_startup.number, folder_startup.path.c_str()); }

int folder_enter_document() {
    if (!folder_document.flag) return 0;
    return folder_enter(folder_document.number, folder_document.path.c_str());
}

int file_exists(const char* name) { return name && *name && access(name, F_OK) == 0 ? 1 : 0; }

// The system does not measure free disk space; its users take -1 as plenty.
int64_t file_free_space() { return -1; }

int file_find(const char* name) { return file_exists(name); }
