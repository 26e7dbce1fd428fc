#include "materials/lib_browser.h"

int lib_browser_suspend_count = 0;

namespace {
int shown = 0;
}

int lib_browser_open_calls = 0;

void lib_browser_close(int) { shown = 0; }

void lib_browser_suspend() { ++lib_browser_suspend_count; }

void lib_browser_resume() {
    if (lib_browser_suspend_count > 0) --lib_browser_suspend_count;
}

void lib_browser_open() {
    ++lib_browser_open_calls;
    shown = 1;
}

int lib_browser_shown() { return shown; }
