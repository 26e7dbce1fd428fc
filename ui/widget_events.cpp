#include "ui/widget_events.h"

// No timers exist before the widget toolkit.
void wid_run_timers() {}
