// The installation's results as one table: the installed files and list, the source's files and list,
// and what the shaders folder and its list hold afterwards, the list byte for byte as the library writes
// it. Every case also checks that the source and everything outside the two folders are left alone.
#include <string>
#include <vector>

#include "install_fixture.h"

namespace {

// Runs one installation for each row of a table and compares the folders before and after. A row
// gives the files and lists to lay out in both folders, then what the shaders folder, its list and
// the alerts must be. The test lays them out, takes a picture of the source and of the
// surroundings, runs the installation and compares. The table is built anew at each call of
// `cases`, and a test finds its row by index.
struct install_case {
    const char* title;
    file_map installed_files;
    std::string installed_list; // "" for none
    file_map source_files;
    std::string source_list; // "" for none
    file_map expected_files;
    std::string expected_list;
    std::vector<int> expected_alerts;
};

// Made once as the program starts, and used on both sides of a row. The labels matter as well as
// the bytes: without a source list the new entry is named after the shader's own label, as Wood
// and Stone are below.
const std::string s_old = shader_file("Old stone", 10);
const std::string s_new = shader_file("Stone", 200);
const std::string s_wood = shader_file("Wood", 90);
const std::string s_other = shader_file("Other", 30);
// Four shades, so that a picture under the wrong name or number shows as a difference.
const std::string p0 = targa_file(20), p1 = targa_file(60), p2 = targa_file(100), p3 = targa_file(140);
const std::string grid = "\"g.tga\" 2 2 -1 -1\n";
const std::string old_preview = preview_file(preview_pixels(5));
const std::string new_preview = preview_file(preview_pixels(250));

// Categories c0 to c98. Only c0 has an entry, because s.qsd is the one shader the source folder of
// that row holds.
std::vector<list_category> many_categories() {
    std::vector<list_category> c;
    for (int i = 0; i < 99; ++i) c.push_back({{"c" + std::to_string(i)}, {}});
    c[0].entries = {{"s.qsd", {"S"}}};
    return c;
}

// Category c5 reads "> c5" and then " t5.qsd T". The t files don't exist in the source, so their
// entries must vanish without an alert, and c99 to c119 fall beyond the limit.
std::string source_of_120() {
    std::string text = "0\n";
    for (int i = 0; i < 120; ++i)
        text += "> c" + std::to_string(i) + (i == 0 ? "\n s.qsd S\n" : "\n t" + std::to_string(i) + ".qsd T\n");
    return text;
}

// In the twin rows the new name takes the old entry's place and keeps its label: stone.qsd is
// listed as "Old stone" although the source says Stone. The twin's grid and pictures go, while its
// preview stays. In the language row the source's "Pierres Stones" under 1 0 is turned round to
// Stones, Pierres, and "Bois Woods" is found to be the existing Woods, so elm.qsd joins it. In the
// last row alert 24 belongs to the name with a path, since missing files raise none in the row of
// 120.
std::vector<install_case> cases() {
    return {
        {"stone over its twin stonem",
         {{"stonem.qsd", s_old}, {"stonem.cpk", grid}, {"stonem0.tga", p0}, {"stonem1.tga", p1}, {"stonem.prw", old_preview}},
         "0\n> Stones\n stonem.qsd \"Old stone\"\n",
         {{"stone.qsd", s_new}, {"stone0.tga", p2}},
         "0\n> Stones\n stone.qsd Stone\n",
         {{"stone.qsd", s_new}, {"stone0.tga", p2}, {"stonem.prw", old_preview}},
         written_list({0}, {{{"Stones"}, {{"stone.qsd", {"Old stone"}}}}}),
         {}},
        {"stonem over its twin stone",
         {{"stone.qsd", s_old}, {"stone.cpk", grid}, {"stone0.tga", p0}, {"stone1.tga", p1}},
         "0\n> Stones\n stone.qsd \"Old stone\"\n",
         {{"stonem.qsd", s_new}, {"stonem.prw", new_preview}},
         "",
         {{"stonem.qsd", s_new}, {"stonem.prw", new_preview}},
         written_list({0}, {{{"Stones"}, {{"stonem.qsd", {"Old stone"}}}}}),
         {}},
        {"pictures up to the first gap, and without a source list a new category",
         {{"other.qsd", s_other}},
         "0\n> Misc\n other.qsd Other\n",
         {{"wood.qsd", s_wood}, {"wood0.tga", p0}, {"wood1.tga", p1}, {"wood3.tga", p3}},
         "",
         {{"other.qsd", s_other}, {"wood.qsd", s_wood}, {"wood0.tga", p0}, {"wood1.tga", p1}},
         written_list({0}, {{{"Misc"}, {{"other.qsd", {"Other"}}}}, {{"New shaders"}, {{"wood.qsd", {"Wood"}}}}}),
         {}},
        {"source languages 1 0 into 0 1",
         {{"oak.qsd", s_wood}},
         "0 1\n> Woods Bois\n oak.qsd Oak Chene\n",
         {{"granite.qsd", s_new}, {"elm.qsd", s_wood}},
         "1 0\n> Pierres Stones\n granite.qsd Granit Granite\n> Bois Woods\n elm.qsd Orme Elm\n",
         {{"oak.qsd", s_wood}, {"granite.qsd", s_new}, {"elm.qsd", s_wood}},
         written_list({0, 1}, {{{"Woods", "Bois"}, {{"oak.qsd", {"Oak", "Chene"}}, {"elm.qsd", {"Elm", "Orme"}}}},
                               {{"Stones", "Pierres"}, {{"granite.qsd", {"Granite", "Granit"}}}}}),
         {}},
        {"a name the list already holds is not added again",
         {{"brick.qsd", s_old}},
         "0\n> Walls\n brick.qsd Brick\n",
         {{"brick.qsd", s_new}},
         "0\n> Walls\n brick.qsd \"Brick again\"\n> Other\n brick.qsd Brick\n",
         {{"brick.qsd", s_new}},
         written_list({0}, {{{"Walls"}, {{"brick.qsd", {"Brick"}}}}, {{"Other"}, {}}}),
         {}},
        {"an upper-case extension is installed",
         {},
         "",
         {{"Big.QSD", s_new}, {"Big.prw", new_preview}},
         "",
         {{"Big.QSD", s_new}, {"Big.prw", new_preview}},
         written_list({0}, {{{"New shaders"}, {{"Big.QSD", {"Stone"}}}}}),
         {}},
        {"the list keeps 99 of 120 categories",
         {},
         "",
         {{"s.qsd", s_new}},
         source_of_120(),
         {{"s.qsd", s_new}},
         written_list({0}, many_categories()),
         {}},
        {"unsafe and missing names are dropped",
         {},
         "0\n> Misc\n",
         {{"z.qsd", s_new}},
         "0\n> Misc\n \"../x.qsd\" X\n y.qsd Y\n z.qsd Z\n",
         {{"z.qsd", s_new}},
         written_list({0}, {{{"Misc"}, {{"z.qsd", {"Z"}}}}}),
         {24}},
    };
}

// The parameter is the row's index, so a failure is reported by number and the trace adds the
// title.
class install_merge_test : public install_test, public ::testing::WithParamInterface<size_t> {};

TEST_P(install_merge_test, installs_the_files_and_merges_the_list) {
    const install_case c = cases()[GetParam()];
    SCOPED_TRACE(c.title);
    put(c.installed_files, shaders());
    // An empty text means that no list file is written at all, which differs from an empty file.
    if (!c.installed_list.empty()) write_file(shaders(lib_list_name), c.installed_list);
    put(c.source_files, src());
    if (!c.source_list.empty()) write_file(src(lib_list_name), c.source_list);
    // "../x.qsd" in a list leads from either folder to this file, so reading or replacing it
    // through that name would be noticed below.
    write_file(path("x.qsd"), "outside");
    const file_map source_before = files_under(src());
    file_map outside_before = files_under(folder());
    // Erasing returns the next position, so the loop moves on in one of two ways and has no step
    // of its own. The slash in the prefix keeps a neighbour such as src2 among the outside files.
    for (auto it = outside_before.begin(); it != outside_before.end();)
        it = it->first.rfind("shaders/", 0) == 0 || it->first.rfind("src/", 0) == 0 ? outside_before.erase(it) : ++it;

    ASSERT_EQ(inst_install_run(), 1);

    // The whole map is compared, so a file too many fails as a missing one does.
    EXPECT_EQ(installed(), c.expected_files);
    EXPECT_EQ(read_file(shaders(lib_list_name)), c.expected_list);
    EXPECT_EQ(files_under(src()), source_before);
    file_map outside_after = files_under(folder());
    // The same filter as before the run, or the two maps could not be compared.
    for (auto it = outside_after.begin(); it != outside_after.end();)
        it = it->first.rfind("shaders/", 0) == 0 || it->first.rfind("src/", 0) == 0 ? outside_after.erase(it) : ++it;
    EXPECT_EQ(outside_after, outside_before);
    std::vector<int> alerts = alerts_seen();
    // Order and number count too: an alert raised twice fails.
    EXPECT_EQ(alerts, c.expected_alerts);
    // The closing box comes once, even in the row that raises an alert.
    EXPECT_EQ(finished_boxes(), 1);
}

// The range follows the table's size, so a new row is run without a change here. A row put in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(cases, install_merge_test, ::testing::Range(size_t(0), cases().size()));

} // namespace
