// The renderer's run sequence and its ends.
#pragma once

[[noreturn]] void app_quit(int code);
void app_vm_error(int code);
