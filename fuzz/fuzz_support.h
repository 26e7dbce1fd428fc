// What every fuzz target shares: a private work folder that is the start-up, document and resource folder
// at once, the program's state as after the start-up (only the parts a reader needs), the input written
// to a file there, and the program's end turned into a finding.
//
// Outside data never ends the program: a reader stops through read_fail inside its guard and gives its
// alert, which is an ordinary outcome here. Any end of the program during an input (err_fatal, a fatal
// alert outside every guard, the paged memory giving up) aborts with a report, which libFuzzer takes for
// a crash and keeps as a reproducer. With QUILVAR_FUZZ_ALERTS set in the environment every alert is
// printed as it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

// What a target needs beyond the folder (with the menu files), the renderer's profile and the end hook.
enum : unsigned {
    fuzz_need_messages = 1,  // the English and French message files in the folder, the English loaded
    fuzz_need_scene = 2,     // the paged memory, the scene arrays and the angle table
    fuzz_need_screen = 4,    // a headless screen with the built-in font
    fuzz_need_pictures = 8,  // the interface files' pictures in the folder
    fuzz_need_interface = 16, // the standard interface file in the folder, with its pictures
};

// Once, from LLVMFuzzerInitialize with its arguments. Since the readers work in the work folder, the
// file and folder arguments are made absolute first, and crash reports go to the folder the target was
// started in unless -artifact_prefix says otherwise. Refuses (ends the process) when the folder cannot
// be made.
void fuzz_start(int* argc, char*** argv, unsigned needs);

// The work folder (absolute); the current folder at the start of every input.
const std::string& fuzz_folder();

// Back in the work folder with the folder records as after the start-up: a reader may have moved both.
void fuzz_enter_folder();

// Puts the renderer's or the installer's profile in force, its exit sequence left out: an end is
// reported where it happens, with the reader on the stack.
void fuzz_use_profile(bool installer);

// Copies a file of resources/ into the work folder.
void fuzz_copy_resource(const char* name);

// Writes the input to `name` in the work folder.
void fuzz_write_input(const char* name, const uint8_t* data, size_t size);

// Forgets the scene a reader added: objects and trees, lights, files, queued maps, the cutter's work
// arrays; the scene arrays are made anew.
void fuzz_scene_reset();

// Reports a fault of the input and aborts, which libFuzzer takes for a crash; the work folder goes first.
[[noreturn]] void fuzz_finding(const char* what);

// Runs work with the program's end allowed (for a reader whose documented answer to a bad file is to end
// the program): true when it ended. Any other end stays a finding.
bool fuzz_run_allowing_end(const std::function<void()>& work);

// Opens every window the interface definitions number, composes the screen and closes them again, so that
// what a file says about placements and sizes is drawn.
void fuzz_show_interface_windows();

// The names in the work folder, the start-up folder's error file left out. A folder there is a finding:
// an import makes its own folder and must remove it again.
std::set<std::string> fuzz_names_in_folder();

// True when the scene holds nothing: no material, light, face or vertex, as after fuzz_scene_reset.
bool fuzz_scene_empty();

// Imports the input, written as `name`, through the import driver with that import type. A failed import
// leaves the scene empty, a successful one adds one scene file, and none writes beside the source or
// leaves a folder behind. The scene is reset afterwards.
void fuzz_import(const char* name, int type, const uint8_t* data, size_t size);

// Whether two written texts say the same: the same words, and numbers within 1e-4 of each other (writers
// round to six decimals and readers normalise axes again, so the last digits may move between saves;
// a field that shifts changes far more).
bool fuzz_texts_settled(const std::string& a, const std::string& b);
