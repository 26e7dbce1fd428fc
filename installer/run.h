// The installer's run sequence and its end.
#pragma once

[[noreturn]] void inst_exit(int code = 0);
