/*
 * Looks a program up on PATH and runs it as a child process, collecting its standard output under
 * one deadline that covers both the reading and the exit. A run spawns the child on a pipe, reads
 * until the output ends or time is up, then waits for the exit and kills the child if it is late.
 * Unless the child ended by itself in time, the result keeps ran false, though output already read
 * stays in it.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string all = path;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + name;
        struct stat st;
        // Empty PATH entries are passed over. Directories can carry the execute bit too, hence the
        // test for a regular file.
        if (end > start && ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

tool_result run_tool(const std::vector<std::string>& argv, int timeout_ms) {
    tool_result r;
    if (argv.empty()) return r;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return r;
    }
    const int64_t deadline = now_ms() + timeout_ms;
    // The end of output arrives only when no process holds the write end, so the parent must have
    // closed its own copy before this loop.
    bool open = true;
    while (open && now_ms() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // The deadline may pass after the loop's test; a negative timeout would make poll wait
        // without limit, so it is kept at 1 or more.
        if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, deadline - now_ms()))) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0)
            r.output.append(buf, static_cast<size_t>(n));
        else
            open = false;
    }
    ::close(out[0]);
    int status = 0;
    while (now_ms() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            r.ran = true;
            // A child ended by a signal still counts as run, with status -1.
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return r;
        }
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return r;
}
