// The four well-known folders, changing into them by kind, and file tests.
#pragma once

#include <cstdint>
#include <string>

struct folder_rec {
    std::string path;  // absolute
    int number = 0;    // 0 start-up, -1 chosen in a dialog or found by a search
    bool flag = false; // found (resource) or set (shaders, document)
};

extern folder_rec folder_startup;
extern folder_rec folder_resource;
extern folder_rec folder_shaders;
extern folder_rec folder_document;

void folder_init();

// Each gives 1 when the current folder is the one asked for, else 0.
int folder_enter(int number, const char* path);
int folder_enter_startup();
int folder_enter_document();

int file_exists(const char* name);
int64_t file_free_space();

// Looks name up in the current, resource, start-up, document and shaders folders in turn and stays in the
// folder where it was found: 1 when found.
int file_find(const char* name);
