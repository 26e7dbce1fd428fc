// Runs external tools from an argument array (never through a shell), with a bound on the time they take.
#pragma once

#include <string>
#include <vector>

// The absolute path of a program found on PATH, or "".
std::string find_program(const std::string& name);

struct tool_result {
    bool ran = false;      // started and ended by itself within the time allowed
    int status = -1;       // the exit status when it ran
    std::string output;    // what it wrote on its standard output
};

tool_result run_tool(const std::vector<std::string>& argv, int timeout_ms = 20000);
