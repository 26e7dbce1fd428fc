// Printing the rendered view: the print set-up and print dialogs drawn inside the frame, and one page
// spooled through the system's `lp` (the printers are those `lpstat` lists). Without `lp` there is no
// printer, and printing takes the cancel path. The page holds the source window's client area at one
// image pixel per device pixel of 300 dots per inch, from the page's top-left corner. The programs run
// without a shell, each name an argument of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/platform/dialog_kit.h"

struct window_rec;

constexpr int print_dpi = 300;
constexpr const char* print_document_name = "Quilvaris";

// What a print dialog offers, for whatever answers it.
struct print_request {
    bool setup = false;                 // the print set-up dialog (else the print dialog)
    std::vector<std::string> printers;  // as lpstat lists them
    std::string printer;                // the one selected at first
    int copies = 1;
};
// Gives true with the chosen printer, false for a cancel.
using print_answerer = std::function<bool(const print_request&, std::string& printer)>;

struct print_page_record {
    std::string printer;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;       // the page's picture, 0x00RRGGBB, top-down
};

struct print_state {
    std::string printer;                // chosen last (set-up or print), "" before
    print_answerer responder;           // answers the dialogs in place of the drawn one (tests)
    std::function<void()> on_open;      // runs once a drawn dialog shows
    std::vector<print_page_record> pages; // every page spooled
    // The drawn dialog.
    int hwnd = 0;
    print_request request;
    int selected = 0;
    bool done = false, chosen = false;
    dialog_rect list, ok, cancel;
};
extern print_state printing;

constexpr const char* print_dialog_class = "Quilvaris::PrintDialog";

// The print set-up dialog (one copy), then every open program window is repainted.
void win_print_setup();
// The print dialog; then the final render's window while a final render runs, else the render window, is
// printed on one page. 1 when a page was spooled; a cancel, or no printer, gives the rotating beep.
int win_print_view();

// The program's path found on PATH, "" when there is none.
std::string print_find_program(const char* name);
// The printers lpstat lists ("" entries left out); none without lp or lpstat.
std::vector<std::string> print_printers();
// The PostScript page of a top-down 0x00RRGGBB picture: 1/300 inch per pixel from the top-left corner of
// the imageable area, its image data kept lossless by a PDF writer.
std::string print_page_postscript(const uint32_t* pixels, int width, int height);
// Runs argv (argv[0] looked up on PATH) without a shell; its standard output to `out` when not null. The
// exit status, -1 when it could not run.
int print_run(const std::vector<std::string>& argv, std::string* out);
