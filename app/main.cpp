/*
 * Fills the renderer's profile before app_main, whose result is returned.
 */
#include "app/entry.h"
#include "core/program.h"

int main(int argc, char** argv) {
    profile_fill_renderer();
    return app_main(argc, argv);
}
