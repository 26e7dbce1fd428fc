// Interface windows opened by number and their placements (only what the core needs so far).
#pragma once

// Closes and reopens every open interface window, after a change of language.
void itf_reopen_all();
