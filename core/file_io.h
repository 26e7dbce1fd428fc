// Every file operation of the system goes through these calls, so that tests can make any of them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum fio_mode : int {
    fio_read_only,       // existing file, reading
    fio_read_write,      // existing file, reading and writing
    fio_write_truncate,  // created or emptied, writing
    fio_update_create,   // created when missing, reading and writing, not emptied
    fio_update_truncate, // created or emptied, reading and writing
    fio_write_new,       // created, writing; fails when the name exists (no link followed)
};

// Results as the system calls give them: -1 on failure.
int fio_open(const char* path, fio_mode mode, int permissions = 0644);
int64_t fio_read(int fd, void* buf, size_t n);   // a short count at the end of the file
int64_t fio_write(int fd, const void* buf, size_t n);
int64_t fio_seek(int fd, int64_t offset, int whence);
int fio_sync(int fd);
int fio_close(int fd);
int fio_rename(const char* from, const char* to);
int fio_remove(const char* path);
int64_t fio_size(int fd);                         // -1 when unknown; leaves the position alone

// Reads or writes all n bytes (retrying short transfers); false when fewer went through.
bool fio_read_all(int fd, void* buf, size_t n);
bool fio_write_all(int fd, const void* buf, size_t n);

// A buffered stream over one descriptor. Errors are sticky: ok() stays false after the first one, and
// close() reports whether everything written reached the file.
class fio_stream {
public:
    fio_stream() = default;
    fio_stream(const fio_stream&) = delete;
    fio_stream& operator=(const fio_stream&) = delete;
    ~fio_stream();

    bool open(const char* path, fio_mode mode, int permissions = 0644);
    bool is_open() const { return fd_ >= 0; }
    bool ok() const { return ok_; }
    int fd() const { return fd_; }

    size_t read(void* buf, size_t n);  // fewer at the end of the file or on an error
    int getc();                        // -1 at the end or on an error
    bool write(const void* buf, size_t n);
    bool puts(const char* text);
    bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool flush();
    bool seek(int64_t offset);         // from the start; what was written is flushed first
    bool sync();                       // flush, then make the data durable
    bool close();

private:
    int fd_ = -1;
    bool ok_ = true;
    bool writing_ = false;
    char buf_[65536];
    size_t pos_ = 0, end_ = 0;
};

// Saving through a numbered temporary file in the target's folder: the old file stays whole until the new
// one is complete and synced.
// Fills `tmp_path` with the first free "<folder of target>/<pattern with %d>" and opens it for writing.
bool fio_save_begin(fio_stream& out, const std::string& target, const char* pattern, std::string& tmp_path);
// Syncs and closes the stream, then renames the temporary file over the target; on any failure the
// temporary file is removed and the target is left as it was.
bool fio_save_commit(fio_stream& out, const std::string& tmp_path, const std::string& target);

// The test seam. The op's next call fails after `skip` successful calls, `times` times in a row; a failed
// read or write transfers half of what was asked (a short transfer), other ops return -1.
enum class fio_op : uint8_t { open, read, write, seek, flush, sync, close, rename, remove, count };
void fio_fail(fio_op op, int skip = 0, int times = 1);
void fio_clear_faults();
