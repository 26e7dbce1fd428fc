#include <cstdio>

#include "core/program.h"

int main() {
    profile_fill_installer();
    std::fputs("install: the shaders installer is not built yet.\n", stderr);
    return 0;
}
