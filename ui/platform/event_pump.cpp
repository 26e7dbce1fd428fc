#include "ui/platform/event_pump.h"

int win_ctrl_flag = 0;

int win_ctrl_down() { return win_ctrl_flag; }

// The step itself comes with the event pumps; until then there is nothing to dispatch.
void win_pump() {}
