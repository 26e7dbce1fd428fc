#include "app/viewers.h"

int viewer_open_calls = 0;

void viewer_open() { ++viewer_open_calls; }
