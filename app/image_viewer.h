// The picture viewers (command 38). A stand-in until the viewers are built: the call is only recorded.
#pragma once

void viewer_open();
