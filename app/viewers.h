// The image viewers. (Only the command's call so far, which is counted.)
#pragma once

// Asks for a picture and shows it in a viewer window.
void viewer_open();
extern int viewer_open_calls;
