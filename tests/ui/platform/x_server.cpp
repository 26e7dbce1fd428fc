/*
 * Runs an X server as a child process and learns its display number through a pipe. A successful
 * start must come before use, which puts that number into the environment for the display backend
 * to read when it opens. Stopping ends and reaps the child, and the waits for its number and for
 * its end after SIGTERM are bounded by the monotonic clock.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

int64_t monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void x_server::use() const {
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

bool x_server::start(const std::string& program) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its number to descriptor 3, matching "-displayfd 3" below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
    std::vector<std::string> argv = {program, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        pid_ = -1;
        ::close(fds[0]);
        return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    const int64_t deadline = monotonic_ms() + 20000;
    while (monotonic_ms() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of 200 ms, so the deadline is checked again even when the server stays
        // silent.
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // With the parent's write end closed, end of file shows that the server quit before giving
        // a number.
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    // pid_ stays set on this failure, so stop() can still end and reap the child.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    display_ = ":" + number;
    return true;
}

void x_server::stop() {
    // Needed before kill: a pid of -1 would signal every process the user may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const int64_t deadline = monotonic_ms() + 5000;
    int status;
    bool ended = false;
    while (!ended && monotonic_ms() < deadline) {
        ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) ::usleep(20000);
    }
    if (!ended) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}
