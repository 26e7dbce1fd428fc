/*
 * Wraps the system's file calls with retries after interrupts and with failures that can be armed
 * per operation, then builds a buffered stream and a save through a temporary file on top. The
 * stream uses one buffer for both directions: pos_ is the next byte to read or the count waiting
 * to be written, and end_ marks the end of what was read ahead. An error lowers ok_, which stays
 * down until the next open. A save runs from fio_save_begin through writes to the stream to
 * fio_save_commit, which puts the file in place.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct fault {
    int skip = 0;
    int times = 0;
};
std::array<fault, static_cast<size_t>(fio_op::count)> g_faults;

// Uses up one step of the armed fault per call. With skip 2 and times 1, two calls pass, the third
// fails, and later ones pass again.
bool faulted(fio_op op) {
    fault& f = g_faults[static_cast<size_t>(op)];
    if (f.times <= 0) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    --f.times;
    errno = EIO;
    return true;
}

} // namespace

void fio_fail(fio_op op, int skip, int times) { g_faults[static_cast<size_t>(op)] = fault{skip, times}; }
void fio_clear_faults() { g_faults = {}; }

int fio_open(const char* path, fio_mode mode, int permissions) {
    if (!path || faulted(fio_op::open)) {
        errno = EIO;
        return -1;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case fio_read_only: flags |= O_RDONLY; break;
    case fio_read_write: flags |= O_RDWR; break;
    case fio_write_truncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case fio_update_create: flags |= O_RDWR | O_CREAT; break;
    case fio_update_truncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case fio_write_new: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    }
    int fd;
    do fd = ::open(path, flags, permissions);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int64_t fio_read(int fd, void* buf, size_t n) {
    // An armed fault gives a short transfer here, not an error return. A request for one byte
    // becomes zero, which looks like the end of the file.
    if (faulted(fio_op::read)) n /= 2;
    ssize_t r;
    do r = ::read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

int64_t fio_write(int fd, const void* buf, size_t n) {
    if (faulted(fio_op::write)) n /= 2;
    ssize_t r;
    do r = ::write(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

int64_t fio_seek(int fd, int64_t offset, int whence) {
    if (faulted(fio_op::seek)) return -1;
    return ::lseek(fd, offset, whence);
}

int fio_sync(int fd) {
    if (faulted(fio_op::sync)) return -1;
    return ::fsync(fd);
}

int fio_close(int fd) {
    if (fd < 0) return -1;
    // The descriptor is really closed even when failure is reported, so an armed fault leaks
    // nothing.
    if (faulted(fio_op::close)) {
        ::close(fd);
        return -1;
    }
    return ::close(fd);
}

int fio_rename(const char* from, const char* to) {
    if (faulted(fio_op::rename)) return -1;
    return ::rename(from, to);
}

int fio_remove(const char* path) {
    if (faulted(fio_op::remove)) return -1;
    return ::unlink(path);
}

int64_t fio_size(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

// Makes a single transfer, so a short count is a failure even if more bytes could follow.
bool fio_read_all(int fd, void* buf, size_t n) { return fio_read(fd, buf, n) == static_cast<int64_t>(n); }
bool fio_write_all(int fd, const void* buf, size_t n) {
    return fio_write(fd, buf, n) == static_cast<int64_t>(n);
}

// ---- fio_stream

fio_stream::~fio_stream() { close(); }

bool fio_stream::open(const char* path, fio_mode mode, int permissions) {
    close();
    fd_ = fio_open(path, mode, permissions);
    ok_ = fd_ >= 0;
    writing_ = false;
    pos_ = end_ = 0;
    return ok_;
}

size_t fio_stream::read(void* buf, size_t n) {
    if (fd_ < 0 || !ok_) return 0;
    if (writing_ && !flush()) return 0;
    char* dst = static_cast<char*>(buf);
    size_t got = 0;
    while (got < n) {
        if (pos_ == end_) {
            int64_t r = fio_read(fd_, buf_, sizeof buf_);
            // Both an error and the end of the file stop the loop and return the bytes copied so
            // far; only an error lowers ok_.
            if (r < 0) ok_ = false;
            if (r <= 0) break;
            pos_ = 0;
            end_ = static_cast<size_t>(r);
        }
        size_t take = std::min(n - got, end_ - pos_);
        std::memcpy(dst + got, buf_ + pos_, take);
        pos_ += take;
        got += take;
    }
    return got;
}

int fio_stream::getc() {
    unsigned char c;
    // The byte is unsigned, so 0xFF returns 255 and stays distinct from the -1 for end or error.
    return read(&c, 1) == 1 ? c : -1;
}

bool fio_stream::write(const void* buf, size_t n) {
    if (fd_ < 0 || !ok_) return false;
    if (!writing_) {
        // Reading ahead moved the descriptor past the stream's position.
        if (end_ > pos_ && fio_seek(fd_, -static_cast<int64_t>(end_ - pos_), SEEK_CUR) < 0) return ok_ = false;
        pos_ = end_ = 0;
        writing_ = true;
    }
    const char* src = static_cast<const char*>(buf);
    while (n > 0) {
        // A full buffer is written out only when more bytes arrive, so success here means
        // buffered, not written; flush or close reports the rest.
        if (pos_ == sizeof buf_ && !flush()) return false;
        size_t take = std::min(n, sizeof buf_ - pos_);
        std::memcpy(buf_ + pos_, src, take);
        pos_ += take;
        src += take;
        n -= take;
    }
    return true;
}

bool fio_stream::puts(const char* text) { return write(text, std::strlen(text)); }

bool fio_stream::printf(const char* format, ...) {
    char small[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return ok_ = false;
    // The length excludes the terminator: 1023 characters still fit, while 1024 need the larger
    // buffer and a restarted argument list, since the first pass consumed it.
    if (static_cast<size_t>(n) < sizeof small) return write(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    return write(big.data(), static_cast<size_t>(n));
}

bool fio_stream::flush() {
    if (fd_ < 0) return false;
    if (!writing_ || !ok_) return ok_;
    // Pending bytes are dropped even when the write fails, so a later flush cannot write part of
    // them twice.
    if (pos_ > 0 && (faulted(fio_op::flush) || !fio_write_all(fd_, buf_, pos_))) ok_ = false;
    pos_ = 0;
    return ok_;
}

bool fio_stream::seek(int64_t offset) {
    if (fd_ < 0 || !ok_) return false;
    // Pending bytes belong at the old position and must go out before the descriptor moves.
    if (writing_ && !flush()) return false;
    writing_ = false;
    pos_ = end_ = 0;
    if (fio_seek(fd_, offset, SEEK_SET) < 0) return ok_ = false;
    return true;
}

bool fio_stream::sync() { return flush() && (fio_sync(fd_) == 0 || (ok_ = false)); }

bool fio_stream::close() {
    if (fd_ < 0) return ok_;
    // A failed flush lowers ok_ but does not stop the close, and closing again returns the same
    // result.
    flush();
    if (fio_close(fd_) != 0) ok_ = false;
    fd_ = -1;
    writing_ = false;
    pos_ = end_ = 0;
    return ok_;
}

// ---- saving through a temporary file

bool fio_save_begin(fio_stream& out, const std::string& target, const char* pattern, std::string& tmp_path) {
    // The temporary file goes into the target's own folder because a rename cannot cross file
    // systems. "a/b" gives "a/", and a bare name gives the current folder.
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, i);
        tmp_path = folder + name;
        struct stat st;
        // lstat does not follow links, so a dangling link also counts as a name in use.
        if (::lstat(tmp_path.c_str(), &st) == 0) continue;
        // Exclusive, so that a file or link made under the name since the check is never written through.
        if (out.open(tmp_path.c_str(), fio_write_new)) return true;
        // Only a name taken in the meantime is worth another number; a missing folder or denied
        // permission would fail for each one.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool fio_save_commit(fio_stream& out, const std::string& tmp_path, const std::string& target) {
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    bool good = out.sync();
    // close comes first in the expression so that it runs even after a failed sync.
    good = out.close() && good;
    // The rename replaces the target in one step; until it succeeds, the old file stays as it was.
    if (good && fio_rename(tmp_path.c_str(), target.c_str()) == 0) return true;
    ::unlink(tmp_path.c_str());
    return false;
}
