// The material clipboard of cut, copy and paste. (Least form: only its emptying at start-up so far.)
#pragma once

void mat_clipboard_reset();
