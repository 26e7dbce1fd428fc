/*
 * Runs profile_fill_installer before inst_main, whose result becomes the exit status.
 */
#include "core/program.h"
#include "installer/entry.h"

int main() {
    profile_fill_installer();
    return inst_main(nullptr, nullptr, "", 0);
}
