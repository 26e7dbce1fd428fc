// How every file reader stops on bad or missing input without ending the program.
//
// A reader that cannot go on formats its numbered alert (err_format) and calls read_fail. Inside
// read_guarded the alert is shown as non-fatal and a read_failure unwinds to the guard, which returns
// false: the reader's entry point decides what follows. Outside every guard the alert is fatal and the
// program ends, as for a file the program cannot run without. Whatever a reader takes while reading must
// be held by owners that free it on unwinding. Other exceptions, the program's end among them, pass
// through a guard untouched.
#pragma once

#include <utility>

// Not derived from std::exception, so that only a guard takes it.
struct read_failure {
    int alert; // the number of the alert already shown
};

// Guards open around the current call; read_fail looks at it to choose a non-fatal alert.
extern int read_guard_depth;

// Shows the alert formatted in msg_buffer and abandons the read.
[[noreturn]] void read_fail(int alert);

// Runs work; true when it completed, false when a read_fail abandoned it. `failed_alert`, when given,
// receives the alert number of the failure.
template <class F>
bool read_guarded(F&& work, int* failed_alert = nullptr) {
    struct depth {
        depth() { ++read_guard_depth; }
        ~depth() { --read_guard_depth; }
    } d;
    try {
        std::forward<F>(work)();
    } catch (const read_failure& f) {
        if (failed_alert) *failed_alert = f.alert;
        return false;
    }
    return true;
}
