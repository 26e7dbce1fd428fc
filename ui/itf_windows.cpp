#include "ui/itf_windows.h"

// No interface window can be open yet.
void itf_reopen_all() {}
