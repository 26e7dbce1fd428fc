// The file chooser that the file dialogs show inside the main frame: a folder's sub-folders and the files
// of the selected type, a name field, the type, and OK, Cancel and Up. It keeps the dialog's rules: an open
// dialog takes only an existing file, a save dialog asks before it replaces one, and no name longer than
// the callers' field is taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/platform/dialog_kit.h"
#include "ui/platform/win_dialogs.h"

struct chooser_entry {
    std::string name;
    bool folder = false;
};

struct file_chooser_state {
    int hwnd = 0;                 // the chooser on screen, 0 when none
    file_dialog_request request;
    std::string folder;           // the folder listed
    std::vector<chooser_entry> entries;  // sub-folders first, then the files of the type, each in name order
    int selected = -1;
    int first = 0;                // the list's first visible line
    int rows = 1;
    std::string name;             // the name field
    int filter_index = 0;
    std::string notice;           // why the last choice was not taken, or the overwrite question
    bool confirming = false;      // the overwrite question is asked
    bool done = false;
    bool chosen = false;
    std::string result_folder;    // the chosen file's folder
    uint32_t last_click_ms = 0;
    int last_click_entry = -1;
    dialog_rect list, name_box, type_box, ok, cancel, up;
    std::function<void()> on_open; // runs once the chooser shows (tests give their input here)
};
extern file_chooser_state file_chooser;

constexpr const char* file_chooser_class = "Quilvaris::FileChooser";

// Shows the chooser until it is answered: true with the chosen file's name and its folder.
bool file_chooser_run(const file_dialog_request& request, std::string& file, std::string& folder);
// Where an entry of the list, or a part of the chooser, lies on the screen (its centre); false when the
// entry is not in sight or no chooser is open.
bool file_chooser_entry_point(int index, int& x, int& y);
bool file_chooser_point(const dialog_rect& r, int& x, int& y);
