// The installer's line-end converter: every file directly in a chosen folder gets its lone carriage
// returns turned into line feeds and a closing comment appended. A file is replaced only by a finished
// copy beside it, renamed over it with its permission bits, so that a failure leaves it whole; files that
// hold a NUL byte (pictures, previews) and symbolic links are left alone.
#pragma once

// System command 905 of the main window: asks for the folder, converts its files, says so once.
void conv_run();
// Folder-walk callback converting the file at `path`; always asks the walk to go on (1).
int conv_file(const char* path);
