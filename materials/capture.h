// The shader capture tool (command 6). A stand-in until the tool is built: the calls are only recorded.
#pragma once

void capture_start();
// Ends the tool when it runs (the browser closes).
void capture_stop();
