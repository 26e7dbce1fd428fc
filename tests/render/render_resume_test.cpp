// Continuing an interrupted final render: the complete rows of the file are counted and kept, the file is
// moved to a free "old" name, and only the remaining rows are rendered; files that cannot be continued are
// refused with their alert and left as they were.
#include <string>

#include "decoded_picture.h"
#include "final_run_fixture.h"
#include "ui/status_line.h"

namespace {

constexpr int width = 64, height = 400;

// The pixels a run-length Targa of 24 bits holds whole before `size` bytes: a run needs its value, a
// raw packet gives every pixel it holds whole.
int64_t targa_pixels_before(const std::string& bytes, size_t size) {
    // The pixel data starts after the 18 header bytes and the image ID, whose length is byte 0.
    size_t at = 18 + uint8_t(bytes[0]);
    int64_t pixels = 0;
    while (at < size) {
        const uint8_t head = uint8_t(bytes[at]);
        const int n = (head & 127) + 1;
        // A head of 0x83 is a run of 4 pixels in 1 + 3 = 4 bytes; a head of 0x03 is a raw packet
        // of 4 pixels in 1 + 12 = 13 bytes.
        const size_t packet = 1 + (head & 128 ? 3 : size_t(3) * n);
        if (at + packet > size) {
            // Only a cut raw packet adds pixels here: with 8 bytes left after its head, 8 / 3
            // gives 2 whole ones. A cut run has lost part of its single value and adds none.
            if (!(head & 128)) pixels += int64_t(size - at - 1) / 3;
            break;
        }
        at += packet;
        pixels += n;
    }
    return pixels;
}

// Steps from head to head until the size is reached or passed. Landing exactly on it means the cut
// lies between two packets, and overshooting means it splits one.
bool inside_a_packet(const std::string& bytes, size_t size) {
    size_t at = 18 + uint8_t(bytes[0]);
    while (at < size) {
        const uint8_t head = uint8_t(bytes[at]);
        at += 1 + (head & 128 ? 3 : size_t(3) * ((head & 127) + 1));
    }
    return at != size;
}

class render_resume_test : public final_run_test {
protected:
    // A render of the picture stopped once `rows_done` rows were written.
    void interrupted_render(int rows_done) {
        settings(width, height);
        // The abort is raised while the last wanted row is made: for 120 rows that is j = 119, and
        // the check of the file below confirms that this row is still written whole.
        rows_from(test_pattern, [rows_done](int j) {
            if (j == rows_done - 1) render_abort = 1;
        });
        render_run(nullptr, 0);
        ASSERT_EQ(render_abort, 1);
        ASSERT_EQ(complete_rows_of("image.tga").size(), size_t(rows_done));
    }
    void resume() {
        // Cleared so that the rows counted afterwards belong to the resumed run alone.
        rows.clear();
        render_resume = 1;
        settings(width, height, render_type_targa, 0, "image.tga");
        rows_from(test_pattern, [this](int j) { first_rendered = std::min(first_rendered, j); });
        render_run(nullptr, 0);
    }
    void expect_the_whole_picture(const std::string& file) {
        auto got = magick_decode(file, false, width, height);
        ASSERT_TRUE(got);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                pixel32 want = test_pattern(x, y);
                // The file has 24 bits and the decoder reports its pixels as opaque, so the
                // pattern's own alpha is replaced by 255.
                want.a = 255;
                ASSERT_EQ(pixel_value(got->at(x, y)), pixel_value(want)) << x << "," << y;
            }
    }
    // Starts at the height, one past the last row, so it keeps that value when a resume renders
    // nothing.
    int first_rendered = height;
};

} // namespace

TEST_F(render_resume_test, keeps_the_complete_rows_under_a_free_old_name_and_renders_the_others) {
    if (!tool_installed("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
    interrupted_render(120);
    const std::string interrupted = read_file("image.tga");
    // Occupies the first choice of name, which forces the interrupted file to old#2.tga.
    write_file("old.tga", "the user's own");
    // Copied before the resume, which works through the sub-window, so that the values given back
    // can be compared.
    const view_rect interactive = view_subwindow;
    status_open();
    resume();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(render_abort, 0);
    EXPECT_EQ(first_rendered, 120);
    EXPECT_EQ(rows.size(), size_t(height - 120));
    EXPECT_EQ(std::string(status_line.shown_text.data()), msg_format(184, "image.tga"));
    expect_the_whole_picture("image.tga");
    EXPECT_EQ(read_file("old.tga"), "the user's own");
    EXPECT_EQ(read_file("old#2.tga"), interrupted);
    // The run ends the resume and gives the sub-window back.
    EXPECT_EQ(render_resume, 0);
    EXPECT_EQ(view_subwindow_on, 0);
    EXPECT_EQ(view_subwindow.y, interactive.y);
    EXPECT_EQ(view_subwindow.height, interactive.height);
}

TEST_F(render_resume_test, a_run_length_file_cut_inside_a_packet_resumes_from_its_complete_rows) {
    if (!tool_installed("/usr/bin/convert")) GTEST_SKIP() << "ImageMagick is not installed";
    settings(width, height);
    rows_from(test_pattern);
    render_run(nullptr, 0);
    const std::string whole = read_file("image.tga");
    // Starts at three fifths of the file and moves on byte by byte until the cut splits a packet.
    size_t cut = whole.size() * 3 / 5;
    while (!inside_a_packet(whole, cut)) ++cut;
    write_file("image.tga", whole.substr(0, cut));
    // The division drops the unfinished row: 10000 whole pixels would give 156 rows of 64, and the
    // 16 pixels left over would be rendered again with row 156.
    const int complete = static_cast<int>(targa_pixels_before(whole, cut) / width);
    ASSERT_GT(complete, 0);
    ASSERT_LT(complete, height);
    resume();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(first_rendered, complete);
    expect_the_whole_picture("image.tga");
}

struct refused_case {
    const char* label;
    int file_width, file_height;
    bool not_a_picture;
    int alert;
};

// One column too many is enough for alert 69, and a finished file gives 70. The zero sizes of the
// last case are not read, because its file is plain text.
const refused_case refused_cases[] = {
    {"another_size", width + 1, height, false, 69},
    {"complete", width, height, false, 70},
    {"not_a_picture", 0, 0, true, 9},
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.label; }

class refused_resume : public render_resume_test, public ::testing::WithParamInterface<refused_case> {};

TEST_P(refused_resume, alerts_and_writes_nothing) {
    const refused_case& c = GetParam();
    if (c.not_a_picture) {
        write_file("image.tga", "a text that only has the name of a picture\n");
    } else {
        settings(c.file_width, c.file_height);
        rows_from(test_pattern);
        render_run(nullptr, 0);
    }
    const std::string before = read_file("image.tga");
    // Drops what the preparing render may have raised, so the comparison sees the resume's alert
    // alone.
    alerts().clear();
    resume();
    EXPECT_EQ(alerts(), std::vector<int>{c.alert});
    EXPECT_EQ(render_abort, 1);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(read_file("image.tga"), before);
    // A refusal comes before the file is moved, so no old name appears.
    EXPECT_FALSE(exists("old.tga"));
}

INSTANTIATE_TEST_SUITE_P(files, refused_resume, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// With no image.tga in place the resume request is no error: rendering starts at row 0 and gives
// the full height.
TEST_F(render_resume_test, a_resume_without_a_file_renders_afresh) {
    resume();
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(first_rendered, 0);
    EXPECT_EQ(complete_rows_of("image.tga").size(), size_t(height));
}
