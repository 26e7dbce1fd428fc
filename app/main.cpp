#include <cstdio>

#include "core/program.h"

int main() {
    profile_fill_renderer();
    std::fputs("quilvar: the renderer's windows and rendering are not built yet.\n", stderr);
    return 0;
}
