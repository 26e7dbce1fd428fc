/*
 * Checks the descriptor calls, the stream class and the save routine that writes a temporary file
 * and then renames it over the target. Faults are armed before the call they should hit, so each
 * step of a save can be made to fail and the old file compared afterwards.
 */
#include "core/file_io.h"

#include "quilvar_test.h"

using file_io_test = quilvar_test;

TEST_F(file_io_test, injected_faults_hit_the_chosen_call_only) {
    int fd = fio_open("a", fio_write_truncate);
    ASSERT_GE(fd, 0);
    // The count 1 lets one write pass and hits the second, which stores half of its 4 bytes; the
    // third is normal again. The file then holds abcd, ab and abcd.
    fio_fail(fio_op::write, 1);
    EXPECT_EQ(fio_write(fd, "abcd", 4), 4);
    EXPECT_EQ(fio_write(fd, "abcd", 4), 2);  // the short write
    EXPECT_EQ(fio_write(fd, "abcd", 4), 4);
    fio_fail(fio_op::seek);
    EXPECT_EQ(fio_seek(fd, 0, SEEK_SET), -1);
    fio_fail(fio_op::sync);
    EXPECT_EQ(fio_sync(fd), -1);
    EXPECT_EQ(fio_close(fd), 0);
    EXPECT_EQ(read_file("a"), "abcdababcd");
}

TEST_F(file_io_test, a_failed_save_leaves_the_old_file_whole) {
    write_file("scene.opt", "old contents");
    for (fio_op op : {fio_op::write, fio_op::flush, fio_op::sync, fio_op::close, fio_op::rename}) {
        SCOPED_TRACE(static_cast<int>(op));
        fio_stream out;
        std::string tmp;
        ASSERT_TRUE(fio_save_begin(out, folder() + "/scene.opt", "qvlopt%d.tmp", tmp));
        EXPECT_EQ(tmp, folder() + "/qvlopt0.tmp");
        fio_fail(op);
        out.puts("new contents");
        EXPECT_FALSE(fio_save_commit(out, tmp, folder() + "/scene.opt"));
        EXPECT_EQ(read_file("scene.opt"), "old contents");
        EXPECT_FALSE(exists(tmp));
        // A fault that its round did not use up must not reach the next one.
        fio_clear_faults();
    }
    fio_stream out;
    std::string tmp;
    write_file("qvlopt0.tmp", "someone's file");
    ASSERT_TRUE(fio_save_begin(out, folder() + "/scene.opt", "qvlopt%d.tmp", tmp));
    // Number 0 is taken by a foreign file, so the next number is tried and that file keeps its
    // contents.
    EXPECT_EQ(tmp, folder() + "/qvlopt1.tmp");
    out.printf("%s %d\n", "new", 7);
    EXPECT_TRUE(fio_save_commit(out, tmp, folder() + "/scene.opt"));
    EXPECT_EQ(read_file("scene.opt"), "new 7\n");
    EXPECT_EQ(read_file("qvlopt0.tmp"), "someone's file");
}

TEST_F(file_io_test, a_stream_reads_back_what_it_wrote) {
    fio_stream s;
    ASSERT_TRUE(s.open("b", fio_update_create));
    std::string big(200000, 'x');
    // This byte ends a file in DOS-style text mode, so reading past it shows that the stream works
    // in binary.
    big[100000] = '\x1a';
    EXPECT_TRUE(s.write(big.data(), big.size()));
    EXPECT_TRUE(s.close());
    ASSERT_TRUE(s.open("b", fio_read_only));
    std::string back(big.size() + 10, '\0');
    EXPECT_EQ(s.read(back.data(), back.size()), big.size());
    back.resize(big.size());
    EXPECT_EQ(back, big);
    EXPECT_EQ(s.getc(), -1);
}
