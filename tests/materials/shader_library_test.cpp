// The shader library list: "-shaders.lst" read and written back byte for byte, the names it may not hold,
// saving through the temporary file, and the scan of the folder.
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/messages.h"
#include "materials/shader_library.h"
#include "quilvar_test.h"
#include "ui/platform/draw_port.h"

namespace {

// A count below zero gives an empty string; without the clamp it would turn into a huge size_t.
// quoted() passes such a count when its text is longer than 25 characters.
std::string blanks(int n) { return std::string(size_t(n > 0 ? n : 0), ' '); }
// The padding counts the text without its quotes, so a padded word of up to 25 characters takes 27
// in the line: a one-letter text gets 24 blanks, a text of 25 gets none.
std::string quoted(const std::string& s, bool pad) { return '"' + s + '"' + (pad ? blanks(25 - int(s.size())) : ""); }
// The last label gets no padding, so the line ends right after its closing quote.
std::string labels_line(const std::vector<std::string>& labels) {
    std::string out;
    for (size_t i = 0; i < labels.size(); ++i) out += quoted(labels[i], i + 1 < labels.size());
    return out + "\n";
}
// The first number follows 28 blanks and the gaps are 25 blanks, whatever the number of digits
// before them.
std::string languages(const std::vector<int>& numbers) {
    std::string out = blanks(28);
    for (size_t i = 0; i < numbers.size(); ++i) out += (i ? blanks(25) : "") + std::to_string(numbers[i]);
    return out + "\n";
}
std::string category(const std::vector<std::string>& labels) { return ">" + blanks(24) + labels_line(labels); }
// Three blanks and the padded name put the first label at offset 30, while a category line has its
// first label at offset 25.
std::string entry(const std::string& name, const std::vector<std::string>& labels) {
    return "   " + quoted(name, true) + labels_line(labels);
}

// Filled by the observer installed in SetUp: the alert's number, then its arguments run together,
// a text as it is and a number followed by a comma. A text "x" and the number 4 give "x4,".
std::vector<std::pair<int, std::string>> alerts;

// The library, the ctrl flag and the alerts are globals that outlive a test, so SetUp puts them in
// a known state and points the shader folder at the test's own folder.
class shader_library : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        folder_shaders = folder_rec{folder(), 0, true};
        lib_free();
        lib_changed = 0;
        // lib_write_list refuses to write while this is set, so a value left by an earlier test
        // would make the later writes return 0.
        draw_port.ctrl = 0;
        alerts.clear();
        err_observe_format([](int n, std::span<const msg_arg> args) {
            std::string text;
            for (const msg_arg& a : args) text += a.type == msg_arg::kind::text ? a.s : std::to_string(a.i) + ",";
            alerts.emplace_back(n, text);
        });
    }
    void TearDown() override {
        err_observe_format(nullptr);
        // A fault still armed here would make file operations of the next test fail.
        fio_clear_faults();
        lib_free();
        quilvar_test::TearDown();
    }
    // Uses EXPECT and not ASSERT, because a function that returns a value cannot hold a fatal
    // assertion. After a failed write the result is simply what the file then holds.
    std::string round_trip(const std::string& list) {
        write_file(path(lib_list_name), list);
        EXPECT_EQ(lib_read_list(), 1);
        EXPECT_EQ(lib_write_list(), 1);
        return read_file(path(lib_list_name));
    }
};

struct list_case {
    const char* name;
    std::string in;
    std::string out;
};
// GoogleTest finds this by the argument's type and prints the case's name in messages.
void PrintTo(const list_case& c, std::ostream* os) { *os << c.name; }

const std::string long_name = "abcdefghijklmnopqrstuvwxyz0123456789.qsd"; // 40 characters
const std::string label25 = "Twenty-five characters!!!";

// The reader goes by words, not by lines. With columns 0 and 1, a category line holding one label
// also takes "a.qsd" from the next line as its second; "A" then becomes the entry's name, "B" its
// first label, and the second label stays empty. With twelve columns, the surplus two words of a
// row are read and dropped, so the next row still starts at its own name.
const list_case list_cases[] = {
    {"no_numbers_give_one_column_of_language_0", "> \"Stone\"\n  \"a.qsd\" \"Marble\"\n",
     languages({0}) + category({"Stone"}) + entry("a.qsd", {"Marble"}) + "#\n"},
    {"the_exact_layout", "0\n>\"C\"\n\"a.qsd\" \"A\"\n",
     "                            0\n>                        \"C\"\n   \"a.qsd\"                    \"A\"\n#\n"},
    {"fewer_labels_than_columns_take_the_next_words", "0 1\n> \"Stone\"\n \"a.qsd\" \"A\" \"B\"\n",
     languages({0, 1}) + category({"Stone", "a.qsd"}) + entry("A", {"B", ""}) + "#\n"},
    {"a_long_name_keeps_31_characters", "0\n> \"C\"\n \"" + long_name + "\" \"L\"\n",
     languages({0}) + category({"C"}) + entry(long_name.substr(0, 31), {"L"}) + "#\n"},
    {"labels_of_25_characters_are_not_padded", "0 1\n> \"" + label25 + "\" \"x\"\n",
     languages({0, 1}) + ">" + blanks(24) + "\"" + label25 + "\"\"x\"\n#\n"},
    {"crlf_and_cr_line_ends", "0 1\r\n> \"A\" \"B\"\r\n \"a.qsd\" \"1\" \"2\"\r \"b.qsd\" \"3\" \"4\"\r",
     languages({0, 1}) + category({"A", "B"}) + entry("a.qsd", {"1", "2"}) + entry("b.qsd", {"3", "4"}) + "#\n"},
    {"comments_and_categories_without_entries", "# made by hand\n3\n> \"A\" # first\n> \"B\"\n",
     languages({3}) + category({"A"}) + "#\n" + category({"B"}) + "#\n"},
    {"columns_beyond_ten_are_dropped_and_keep_the_rest_aligned",
     "0 1 2 3 4 5 6 7 8 9 10 11\n> \"c0\" \"c1\" \"c2\" \"c3\" \"c4\" \"c5\" \"c6\" \"c7\" \"c8\" \"c9\" \"c10\" \"c11\"\n"
     " \"a.qsd\" 0 1 2 3 4 5 6 7 8 9 10 11\n",
     languages({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) +
         category({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}) +
         entry("a.qsd", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) + "#\n"},
};

// Joins the fixture with the case parameter, so SetUp and TearDown run around each case.
class list_round_trip : public shader_library, public ::testing::WithParamInterface<list_case> {};

TEST_P(list_round_trip, reads_and_writes_back) { EXPECT_EQ(round_trip(GetParam().in), GetParam().out); }

// The case's name becomes part of the test's name, so it may hold letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(lists, list_round_trip, ::testing::ValuesIn(list_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Of the 120 categories c0 to c98 are kept, and s110.qsd goes with its dropped category. Slot 99
// must stay empty because the scan puts the shaders it finds in the slot just after the last
// category, which is 99 in a full library.
TEST_F(shader_library, keeps_99_categories_and_leaves_slot_99_empty) {
    std::string list = "0\n";
    for (int i = 0; i < 120; ++i) list += "> \"c" + std::to_string(i) + "\" \"s" + std::to_string(i) + ".qsd\" \"x\"\n";
    write_file(path(lib_list_name), list);
    ASSERT_EQ(lib_read_list(), 1);
    EXPECT_EQ(lib_category_count, 99);
    EXPECT_STREQ(lib_categories[98].labels[0], "c98");
    EXPECT_EQ(lib_categories[99].entry_count, 0);
    EXPECT_EQ(lib_categories[99].entries, nullptr);
    EXPECT_EQ(lib_find_shader("s110.qsd", nullptr), nullptr);
}

TEST_F(shader_library, names_that_are_not_plain_file_names_are_dropped_with_one_alert) {
    write_file(path(lib_list_name), "0\n> \"C\"\n \"a.qsd\" \"A\"\n \"\" \"E\"\n \"../x.qsd\" \"X\"\n \"b.qsd\" \"B\"\n");
    ASSERT_EQ(lib_read_list(), 1);
    ASSERT_EQ(lib_categories[0].entry_count, 2);
    EXPECT_STREQ(lib_categories[0].entries[0].file_name, "a.qsd");
    EXPECT_STREQ(lib_categories[0].entries[1].file_name, "b.qsd");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, 24);
    EXPECT_EQ(alerts[0].second, std::string(lib_list_name) + "4,");
    EXPECT_EQ(lib_changed, 0);
}

TEST_F(shader_library, a_label_with_a_double_quote_or_a_control_character_reads_back) {
    write_file(path(lib_list_name), "0\n> \"C\"\n \"a.qsd\" \"A\"\n");
    ASSERT_EQ(lib_read_list(), 1);
    // A double quote would end the label early when the list is read again, so the writer turns it
    // into a single quote and the tab into a blank.
    lib_categories[0].entries[0].labels[0] = lib_strdup("say \"hi\"\tnow");
    ASSERT_EQ(lib_write_list(), 1);
    // Empties the library first, so that the label compared below can come from the file alone.
    lib_free();
    ASSERT_EQ(lib_read_list(), 1);
    ASSERT_EQ(lib_categories[0].entry_count, 1);
    EXPECT_STREQ(lib_categories[0].entries[0].labels[0], "say 'hi' now");
}

// Fails the save at three points, the write, the rename and the open, and then lets it succeed.
// Write and rename give alert 2, the open alert 21; each time the list on disk keeps its old
// bytes.
TEST_F(shader_library, the_old_list_is_kept_and_a_failed_write_leaves_the_list_whole) {
    const std::string old = "0\n> \"C\"\n \"a.qsd\" \"A\"\n";
    write_file(path(lib_list_name), old);
    ASSERT_EQ(lib_read_list(), 1);
    // Set by hand, to see that a failed save leaves the mark and a successful one clears it.
    lib_changed = 1;
    fio_fail(fio_op::write);
    EXPECT_EQ(lib_write_list(), 0);
    EXPECT_EQ(read_file(path(lib_list_name)), old);
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().first, 2);
    EXPECT_EQ(lib_changed, 1);
    EXPECT_EQ(read_file(path(lib_list_name)), old);

    // Disarms the write fault, so that the save gets as far as the rename.
    fio_clear_faults();
    fio_fail(fio_op::rename);
    EXPECT_EQ(lib_write_list(), 0);
    EXPECT_EQ(read_file(path(lib_list_name)), old);
    EXPECT_EQ(alerts.back().first, 2);

    fio_clear_faults();
    fio_fail(fio_op::open);
    EXPECT_EQ(lib_write_list(), 0);
    EXPECT_EQ(alerts.back().first, 21);
    EXPECT_EQ(read_file(path(lib_list_name)), old);

    fio_clear_faults();
    ASSERT_EQ(lib_write_list(), 1);
    EXPECT_EQ(lib_changed, 0);
    EXPECT_EQ(read_file(path(lib_old_list_name)), old);
    // The same content comes back in the writer's own layout, padded and closed with "#", so the
    // bytes differ from the handwritten list.
    EXPECT_NE(read_file(path(lib_list_name)), old);
    // No temporary file is left behind.
    EXPECT_FALSE(exists(path("-shaders0.tmp")));
}

TEST_F(shader_library, nothing_is_written_while_ctrl_is_held) {
    const std::string old = "0\n> \"C\"\n \"a.qsd\" \"A\"\n";
    write_file(path(lib_list_name), old);
    ASSERT_EQ(lib_read_list(), 1);
    draw_port.ctrl = 1;
    EXPECT_EQ(lib_write_list(), 0);
    EXPECT_EQ(read_file(path(lib_list_name)), old);
    EXPECT_FALSE(exists(path(lib_old_list_name)));
}

TEST_F(shader_library, a_missing_list_reads_as_nothing) {
    EXPECT_EQ(lib_read_list(), 0);
    EXPECT_EQ(lib_category_count, 0);
}

// Columns 4, 7, 7 with language 7 select index 1, the first match. Language 9 has no column, and
// the index stays at 1.
TEST_F(shader_library, the_pool_takes_long_texts_and_the_language_follows_the_interface) {
    std::string big(5000, 'x');
    EXPECT_EQ(std::string(lib_strdup(big.c_str())), big);
    EXPECT_STREQ(lib_strdup("short"), "short");
    EXPECT_EQ(lib_strdup(nullptr), nullptr);
    lib_column_count = 3;
    lib_column_languages = {4, 7, 7};
    // The message table is global and the fixture does not reset it, so the test puts the language
    // back itself.
    const int saved = msg_table.language;
    msg_table.language = 7;
    lib_select_language();
    EXPECT_EQ(lib_language, 1);
    msg_table.language = 9;
    lib_select_language();
    EXPECT_EQ(lib_language, 1);
    msg_table.language = saved;
}

// ---- The scan

struct scan_case {
    const char* name;
    const char* file_name;
    const char* head;
    const char* label; // null: not added
};
void PrintTo(const scan_case& c, std::ostream* os) { *os << c.name; }

// The file's text must begin with "!", and the second quoted word becomes the label; "!!" has no
// words, so the file name serves as label. The list used with these cases holds "stone", which
// covers stone_2.qsd because a listed name matches as a prefix.
const scan_case scan_cases[] = {
    {"named_and_labelled", "wood.qsd", "!\"wood\" \"Oak wood\"\n", "Oak wood"},
    {"tree_only_keeps_its_file_name", "tree.qsd", "!!\n", "tree.qsd"},
    {"no_leading_mark", "plain.qsd", "\"plain\" \"Plain\"\n", nullptr},
    {"upper_case_extension_counts", "BIG.QSD", "! \"big\" \"Big\"\n", "Big"},
    {"another_extension", "note.txt", "!\"n\" \"N\"\n", nullptr},
    {"a_listed_name_begins_it", "stone_2.qsd", "!\"s\" \"S\"\n", nullptr},
    {"a_name_with_a_double_quote", "say\"x.qsd", "!\"s\" \"S\"\n", nullptr},
};

class library_scan : public shader_library, public ::testing::WithParamInterface<scan_case> {};

TEST_P(library_scan, adds_unlisted_shaders) {
    const scan_case& c = GetParam();
    write_file(path(lib_list_name), "0\n> \"C\"\n \"stone\" \"Stone\"\n");
    ASSERT_EQ(lib_read_list(), 1);
    write_file(path(c.file_name), c.head);
    lib_scan_folder();
    // Found shaders land just past the listed categories. The list has one category, so this is
    // slot 1, and lib_category_count does not count it.
    const lib_category& slot = lib_categories[size_t(lib_category_count)];
    if (!c.label) {
        EXPECT_EQ(slot.entry_count, 0);
        EXPECT_EQ(lib_changed, 0);
        return;
    }
    ASSERT_EQ(slot.entry_count, 1);
    EXPECT_STREQ(slot.entries[0].file_name, c.file_name);
    EXPECT_STREQ(slot.entries[0].labels[0], c.label);
    EXPECT_EQ(lib_changed, 1);
}

INSTANTIATE_TEST_SUITE_P(files, library_scan, ::testing::ValuesIn(scan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Categories are searched in order and "wood" is a prefix of "wood_2.qsd", so the entry in A wins
// before the full name in B is reached. The comparison minds case, so "Wood.qsd" finds nothing.
TEST_F(shader_library, the_lookup_matches_an_entry_name_as_a_prefix) {
    write_file(path(lib_list_name), "0\n> \"A\"\n \"wood\" \"W\"\n> \"B\"\n \"wood_2.qsd\" \"W2\"\n");
    ASSERT_EQ(lib_read_list(), 1);
    int32_t category = -1;
    const lib_entry* e = lib_find_shader("wood_2.qsd", &category);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->file_name, "wood");
    EXPECT_EQ(category, 0);
    EXPECT_EQ(lib_find_shader("Wood.qsd", nullptr), nullptr);
}

} // namespace
