// The calls that reach the stand-ins of windows and tools built later, in order, so that the tests can see
// what the dispatcher and the panel switch ran. Each stand-in's entry leaves with it.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> standin_calls;

inline void standin_note(const char* name) { standin_calls.emplace_back(name); }
