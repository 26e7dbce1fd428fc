/*
 * Passes its own name to standin_note and opens nothing itself.
 */
#include "app/image_viewer.h"

#include "app/standin_calls.h"

void viewer_open() { standin_note("viewer_open"); }
