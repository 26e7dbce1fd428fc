// The shader capture tool (command 6). A stand-in until the tool is built: the call is only recorded.
#pragma once

void capture_start();
