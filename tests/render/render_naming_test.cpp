// The names of the final render's output: the defaults, the extension of the type, frame numbers, free
// names beside existing files, and the bare name that type 0 keeps.
#include <string>
#include <vector>

#include "final_run_fixture.h"

namespace {

struct naming_case {
    const char* label;
    const char* name;  // the settings' name
    int type;
    int frame;         // -1 for the single view
    std::vector<const char*> existing;
    const char* file;  // written
    const char* kept;  // the name the settings keep
    int resume = 0;
};

const naming_case naming_cases[] = {
    {"empty_bmp", "", render_type_bmp, -1, {}, "image.bmp", "image.bmp"},
    {"empty_bmp_taken", "", render_type_bmp, -1, {"image.bmp"}, "image#2.bmp", "image#2.bmp"},
    {"empty_pict", "", render_type_pict, -1, {}, "image.tga", "image"},
    {"pict_taken", "", render_type_pict, -1, {"image.tga"}, "image#2.tga", "image"},
    {"pict_bare_taken", "", render_type_pict, -1, {"image.tga", "image#2.tga", "image"}, "image#3.tga", "image#2"},
    {"pict_extension", "scene.pict", render_type_targa, -1, {}, "scene.tga", "scene.tga"},
    {"capital_extension", "scene.BMP", render_type_plain_targa, -1, {}, "scene.tga", "scene.tga"},
    {"unknown_extension", "notes.txt", render_type_targa, -1, {}, "notes.txt.tga", "notes.txt.tga"},
    {"frame", "shot", render_type_targa, 7, {}, "shot_007.tga", "shot_007.tga"},
    {"frame_bmp", "shot.tga", render_type_bmp, 12, {}, "shot_012.bmp", "shot_012.bmp"},
    {"type_beyond", "", 5, -1, {}, "image.bmp", "image.bmp"},
    {"taken_twice", "a.tga", render_type_targa, -1, {"a.tga", "a#2.tga"}, "a#3.tga", "a#3.tga"},
    {"resume_keeps_the_name", "", render_type_targa, -1, {"image.tga"}, "image.tga", "image.tga", 1},
};

void PrintTo(const naming_case& c, std::ostream* os) { *os << c.label; }

class render_naming : public final_run_test, public ::testing::WithParamInterface<naming_case> {};

} // namespace

TEST_P(render_naming, gives_the_file_and_the_kept_name) {
    const naming_case& c = GetParam();
    for (const char* f : c.existing) write_file(f, "user's");
    settings(8, 6, c.type, 0, c.name);
    render_resume = c.resume;
    render_output_name(c.frame);
    EXPECT_EQ(file_name(), c.file);
    // What the settings keep once the image is done.
    if (!c.resume) {
        EXPECT_EQ(out_name(), c.kept);
    }
    // The names it did not take are left alone.
    for (const char* f : c.existing) EXPECT_EQ(read_file(f), "user's") << f;
}

INSTANTIATE_TEST_SUITE_P(cases, render_naming, ::testing::ValuesIn(naming_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(final_run_test, a_name_that_begins_with_the_base_made_last_is_numbered_after_that_base) {
    write_file("image.tga", "");
    settings(8, 6, render_type_targa, 0, "");
    render_output_name(-1);
    EXPECT_EQ(file_name(), "image#2.tga");
    // The base "image" is remembered: a frame name that begins with it is numbered after the base.
    write_file("image_007.tga", "");
    settings(8, 6, render_type_targa, 0, "image_007.tga");
    render_output_name(-1);
    EXPECT_EQ(file_name(), "image#2.tga");
    char other[256] = "other.tga";
    write_file("other.tga", "");
    EXPECT_EQ(render_unique_name(other, 1), 1);
    EXPECT_STREQ(other, "other#2.tga");
}

TEST_F(final_run_test, a_numbered_name_that_would_not_fit_is_cut_and_still_free) {
    std::string name(251, 'n');
    name += ".tga";
    write_file(name, "");
    char buffer[256];
    text_copy(buffer, name.c_str(), 256);
    EXPECT_EQ(render_unique_name(buffer, 1), 1);
    const std::string got = buffer;
    EXPECT_EQ(got.size(), 255u);
    EXPECT_EQ(got.substr(got.size() - 6), "#2.tga");
    EXPECT_FALSE(exists(got));
}
