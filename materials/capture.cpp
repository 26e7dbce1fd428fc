#include "materials/capture.h"

#include "app/standin_calls.h"

void capture_start() { standin_note("capture_start"); }
void capture_stop() { standin_note("capture_stop"); }
