// The Targa writer behind the batch conversion of a folder's pictures (and the other whole-picture saves),
// checked with netpbm.
#include <dirent.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/slide_show.h"
#include "core/folders.h"
#include "core/messages.h"
#include "image_support.h"
#include "images/catalog.h"
#include "tests/ui/platform/message_path_fixture.h"

namespace {

// Fixture that gives each test a folder "pics" and answers the file dialogs itself, so that a
// whole batch runs without a user. Pictures are made and read back by netpbm, which keeps the
// expected pixels independent of the program's own readers and writers.
class batch_test : public message_path_test {
protected:
    // The message and menu files are put in place before msg_load and cmd_menus_update run, and
    // "pics" exists before a dialog can answer with it.
    void SetUp() override {
        message_path_test::SetUp();
        img_init();
        write_file("quilvar.res", "");
        write_file("quilva0.mes", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mes"));
        write_file("quilva0.mnu", read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/quilva0.mnu"));
        msg_load(0);
        cmd_menus_update(); // the commands run only while their menu items are enabled
        make_folder(path("pics"));
        choose("pics");
    }
    // The dialog answer set by choose() holds a pointer to this fixture, so it is removed before
    // the fixture goes away.
    void TearDown() override {
        test_answer_file_dialogs(nullptr);
        // An entry with a nonzero format still counts as open. ADD_FAILURE does not return, so
        // each leaked handle is reported and the base class still gets its TearDown.
        for (image_file& f : image_files)
            if (f.format) ADD_FAILURE() << "an image handle was left open: " << f.name;
        message_path_test::TearDown();
    }

    // Every folder dialog chooses a picture of that folder.
    void choose(const std::string& folder) {
        // The folder is captured by value because the answer is called long after choose() has
        // returned.
        test_answer_file_dialogs([this, folder](const file_dialog_request& r, std::string& f, std::string& d) {
            titles.push_back(r.title);
            // No such file has to exist: the batch works on the folder, and the name only
            // completes the answer.
            f = "any.bmp";
            d = path(folder);
            return true;
        });
    }

    // A P6 file made into a picture by netpbm ("bmp": ppmtobmp, "tga": pamtotga); false without netpbm.
    bool netpbm_picture(const std::string& name, const picture& p, const std::string& kind) {
        const std::string tool = tool_path(kind == "tga" ? "pamtotga" : "ppmtobmp");
        if (tool.empty()) return false;
        // The source lies beside "pics", not in it, so it never shows up in files_in("pics") or
        // among the pictures to convert.
        ppm_write(path("src.ppm"), p);
        std::vector<std::string> argv{tool};
        // Without -rgb pamtotga may write a colour map for a picture of few colours; 9 x 11 pixels
        // have at most 99.
        if (kind == "tga") argv.push_back("-rgb");
        argv.push_back(path("src.ppm"));
        return run_tool(argv, path(name)) == 0;
    }

    // The pixels tgatoppm reads from a Targa file.
    std::optional<picture> tgatoppm(const std::string& file) {
        // The result is empty when the tool is missing, when it fails on the file, or when its
        // output is no readable PNM.
        const std::string tool = tool_path("tgatoppm");
        if (tool.empty() || run_tool({tool, path(file)}, path("out.ppm")) != 0) return std::nullopt;
        auto f = pnm_read(path("out.ppm"));
        if (!f) return std::nullopt;
        return pnm_picture(*f);
    }

    // Names starting with a dot are left out, which also drops "." and "..". readdir promises no
    // order, so the names are sorted bytewise, capitals first; a folder that can't be opened gives
    // an empty list.
    std::vector<std::string> files_in(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = opendir(path(folder).c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.emplace_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Alpha is not compared, since a PPM carries none. The sizes are asserted first because the
    // loop indexes both pixel arrays by the wanted picture's count.
    static void expect_same_colours(const picture& got, const picture& want) {
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        for (size_t i = 0; i < want.pixels.size(); ++i) {
            const pixel32 a = got.pixels[i], b = want.pixels[i];
            ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "pixel " << i;
        }
    }

    // Titles of the dialogs asked for so far, in order; comparing the whole vector also proves how
    // many there were.
    std::vector<std::string> titles;
};

TEST_F(batch_test, a_folder_of_a_bmp_and_a_targa_becomes_two_compressed_24_bit_targas) {
    // At 13 pixels wide the BMP rows need padding to a multiple of four bytes, so a reader that
    // ignored it would shear the picture.
    const picture x = test_picture(13, 7, false, 3), y = test_picture(9, 11, false, 4);
    if (!netpbm_picture("pics/x.bmp", x, "bmp") || !netpbm_picture("pics/y.tga", y, "tga"))
        GTEST_SKIP() << "no netpbm";
    EXPECT_EQ(cmd_dispatch(command_pictures_to_targa), 1);
    EXPECT_EQ(titles, std::vector<std::string>{"Choose a picture in the folder to convert to Targa"});
    // Each source is replaced: x.bmp is gone in favour of x.tga, while y.tga keeps its name with
    // new contents.
    EXPECT_EQ(files_in("pics"), (std::vector<std::string>{"x.tga", "y.tga"}));
    EXPECT_EQ(img_batch.converted, 2);
    for (const auto& [file, source] : {std::pair{"pics/x.tga", x}, std::pair{"pics/y.tga", y}}) {
        SCOPED_TRACE(file);
        const std::string bytes = read_file(path(file));
        // A Targa header is 18 bytes long; byte 2 holds the image type and byte 16 the bits per
        // pixel.
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(bytes[2], 10) << "run-length true colour";
        EXPECT_EQ(bytes[16], 24);
        auto seen = tgatoppm(file);
        if (!seen) GTEST_SKIP() << "no tgatoppm";
        expect_same_colours(*seen, source);
    }
    // After a conversion the shared state is back at rest: no list, no running batch, no window
    // entry in use.
    EXPECT_TRUE(slide_list.empty());
    EXPECT_EQ(img_batch.running, 0);
    for (const window_rec& w : window_table) EXPECT_EQ(w.kind, -1);
}

TEST_F(batch_test, a_bmp_beside_a_different_targa_of_its_name_leaves_both_as_they_were) {
    // Both pictures would end up as x.tga. Their sizes differ, 5 x 5 against 6 x 4, so one can't
    // pass for the other in the final comparison.
    const picture x = test_picture(5, 5, false, 3), other = test_picture(6, 4, false, 9);
    if (!netpbm_picture("pics/x.bmp", x, "bmp") || !netpbm_picture("pics/x.tga", other, "tga"))
        GTEST_SKIP() << "no netpbm";
    const std::string bmp = read_file(path("pics/x.bmp")), tga = read_file(path("pics/x.tga"));
    img_batch_to_tga(1);
    EXPECT_EQ(read_file(path("pics/x.bmp")), bmp);
    // The one kept picture is x.bmp, whose target name was taken.
    EXPECT_EQ(img_batch.kept, 1);
    // x.tga itself was converted in place: a Targa again, with its own pixels.
    auto seen = tgatoppm("pics/x.tga");
    if (!seen) GTEST_SKIP() << "no tgatoppm";
    expect_same_colours(*seen, other);
    EXPECT_EQ(files_in("pics"), (std::vector<std::string>{"x.bmp", "x.tga"}));
}

TEST_F(batch_test, failed_writes_leave_every_source_whole_and_no_temporary_file) {
    const picture x = test_picture(13, 7, false, 3), y = test_picture(9, 11, false, 4);
    if (!netpbm_picture("pics/x.bmp", x, "bmp") || !netpbm_picture("pics/y.tga", y, "tga"))
        GTEST_SKIP() << "no netpbm";
    const std::string bmp = read_file(path("pics/x.bmp")), tga = read_file(path("pics/y.tga"));
    // One round per kind of call, all on the same two files: a round that damaged a source would
    // also spoil the next ones.
    for (fio_op op : {fio_op::write, fio_op::close, fio_op::sync, fio_op::rename}) {
        SCOPED_TRACE(int(op));
        // Fails from the first call (skip 0) for 1000 calls, so neither picture gets past this
        // step.
        fio_fail(op, 0, 1000);
        img_batch_to_tga(1);
        fio_clear_faults();
        EXPECT_EQ(img_batch.converted, 0);
        EXPECT_EQ(read_file(path("pics/x.bmp")), bmp);
        EXPECT_EQ(read_file(path("pics/y.tga")), tga);
        EXPECT_EQ(files_in("pics"), (std::vector<std::string>{"x.bmp", "y.tga"}));
    }
}

// Each step of the save failing once, at every call it makes of that kind: the old file stays whole, no
// temporary file is left, and the writer says it failed.
TEST_F(batch_test, a_single_failure_at_any_step_of_a_targa_save_keeps_the_old_file) {
    // Noise over more than two stream buffers, so that the data goes out in several writes.
    const picture p = test_picture(300, 250, false, 5);
    const std::string target = path("pics/x.tga"), old = "the old picture";
    const struct {
        fio_op op;
        // Guards against a test that passes because its fault never struck.
        int at_least; // calls of that kind one save makes
    } steps[] = {{fio_op::open, 2},  {fio_op::write, 3}, {fio_op::flush, 1},
                 {fio_op::sync, 1},  {fio_op::close, 2}, {fio_op::rename, 1}};
    for (const auto& s : steps) {
        int failed = 0;
        // Moves the fault one call further each round until a save succeeds. With three writes per
        // save, skips 0, 1 and 2 fail, skip 3 is never reached by the save, and failed ends at 3.
        // The limit of 50 only stops a save that never succeeds.
        for (int skip = 0; skip < 50; ++skip) {
            SCOPED_TRACE("op " + std::to_string(int(s.op)) + ", call " + std::to_string(skip));
            // Written anew each round, because the successful save that ended the previous step
            // replaced it.
            write_file(target, old);
            fio_fail(s.op, skip);
            const int written = img_write_targa(target.c_str(), p.pixels.data(), p.width, p.height);
            fio_clear_faults();
            if (written) break; // the save makes no further call of that kind
            ++failed;
            EXPECT_EQ(read_file(target), old);
            EXPECT_EQ(files_in("pics"), std::vector<std::string>{"x.tga"});
        }
        EXPECT_GE(failed, s.at_least) << "op " << int(s.op);
    }
    // The same save without a fault must work, and its pixels are then checked from outside.
    ASSERT_EQ(img_write_targa(target.c_str(), p.pixels.data(), p.width, p.height), 1);
    EXPECT_EQ(files_in("pics"), std::vector<std::string>{"x.tga"});
    auto seen = tgatoppm("pics/x.tga");
    if (!seen) GTEST_SKIP() << "no tgatoppm";
    expect_same_colours(*seen, p);
}

// The files hold no picture data, so collecting must go by name alone; notes.txt stays out of the
// list.
TEST_F(batch_test, mode_2_only_collects_the_pictures) {
    write_file(path("pics/b.tga"), "not read");
    write_file(path("pics/A.bmp"), "not read");
    write_file(path("pics/notes.txt"), "");
    EXPECT_EQ(cmd_dispatch(command_collect_pictures), 2); // the mode: the list was collected
    EXPECT_EQ(slide_list, (std::vector<std::string>{path("pics/A.bmp"), path("pics/b.tga")}));
    EXPECT_EQ(files_in("pics"), (std::vector<std::string>{"A.bmp", "b.tga", "notes.txt"}));
    // Mode 2 leaves the list filled for its caller, who frees it; mode 1 leaves it empty.
    slide_free_list();
    EXPECT_EQ(img_batch_to_tga(2), 2);
}

TEST_F(batch_test, a_cancelled_dialog_an_empty_folder_and_unreadable_pictures_give_0) {
    test_answer_file_dialogs([](const file_dialog_request&, std::string&, std::string&) { return false; });
    EXPECT_EQ(img_batch_to_tga(1), 0);
    // Puts back the answer that the cancelling one replaced.
    choose("pics");
    EXPECT_EQ(img_batch_to_tga(1), 0) << "alert 75: no picture";
    // Nine bytes, half of a Targa header, so the file is found but can't be converted and must
    // stay as it is.
    write_file(path("pics/x.tga"), "no header");
    EXPECT_EQ(img_batch_to_tga(1), 0);
    EXPECT_EQ(read_file(path("pics/x.tga")), "no header");
    EXPECT_TRUE(slide_list.empty());
}

TEST_F(batch_test, escape_stops_the_conversion_after_the_current_picture) {
    const picture x = test_picture(5, 5, false, 3), y = test_picture(6, 4, false, 9);
    if (!netpbm_picture("pics/a.bmp", x, "bmp") || !netpbm_picture("pics/b.bmp", y, "bmp"))
        GTEST_SKIP() << "no netpbm";
    settle();
    // Queued after settle() and right before the batch, so that the batch's own pump is the one to
    // take it.
    test_type("\x1b");  // taken at the first picture's first pump step
    img_batch_to_tga(1);
    EXPECT_EQ(img_batch.stop, 1);
    // The stop takes effect between pictures: a.bmp is finished and replaced, b.bmp is not begun.
    EXPECT_EQ(img_batch.converted, 1);
    EXPECT_EQ(files_in("pics"), (std::vector<std::string>{"a.tga", "b.bmp"}));
}

} // namespace
