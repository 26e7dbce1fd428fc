// Saving the scene database and its option file (only what the reader needs so far).
#pragma once

// Save works as Save As (after an import, or when several scene files are loaded).
extern int save_as_needed;
