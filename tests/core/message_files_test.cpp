// The renderer's message files: both languages load, hold the same entries with the same conversions, and
// give every entry the program cites the arguments its callers pass.
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/text_scanner.h"
#include "quilvar_test.h"

namespace {

// The conversions of a text as the callers see them: 'd' for integers, 'f' for reals, 's', 'c'.
std::string conversions(const std::string& text) {
    std::string kinds;
    for (size_t i = 0; i < text.size(); ++i) {
        // Text outside a conversion adds nothing to the result. For example, "%s: %3d x %lu,
        // %.1lf%%" gives "sddf".
        if (text[i] != '%') continue;
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.hlLqjzt", text[j])) ++j;
        // A percent sign followed by nothing but flags or digits up to the end of the text is no
        // conversion and is dropped.
        if (j == text.size()) break;
        char c = text[j];
        // Integer letters fold into 'd' and real letters into 'f', because a translation may
        // choose another width or base without changing what the caller must pass. The doubled
        // percent sign takes no argument and is left out.
        if (c != '%') kinds += std::strchr("diouxX", c) ? 'd' : std::strchr("fFeEgGaA", c) ? 'f' : c;
        // Resumes after the conversion letter, so the second sign of a "%%" is not taken for the
        // start of another conversion.
        i = j;
    }
    return kinds;
}

using language_texts = std::vector<std::vector<std::string>>; // per section

// Returns copies of the texts, because the next msg_load replaces the table they came from. That
// lets a test hold two languages side by side.
language_texts load(int language) {
    msg_load(language);
    language_texts t(9);
    // A section may be a null pointer when the file did not reach it, and its list ends at a null
    // entry; both stop the copy, leaving that section empty.
    for (size_t s = 0; s < 9; ++s)
        for (const char** e = msg_table.section[s]; e && *e; ++e) t[s].emplace_back(*e);
    return t;
}

class message_files_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        // The menu files are needed as well as the messages, since msg_load ends the program when
        // a language has no menu file.
        for (const char* name : {"quilva0.mes", "quilva1.mes", "quilva0.mnu", "quilva1.mnu"})
            write_file(name, read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + name));
    }
    void TearDown() override {
        scan_close();
        quilvar_test::TearDown();
    }
};

TEST_F(message_files_test, both_languages_hold_the_same_entries_with_the_same_conversions) {
    const language_texts english = load(0);
    const language_texts french = load(1);
    for (size_t s = 0; s < 9; ++s) {
        // Stops the test on a mismatch, because the loop below indexes both lists with the English
        // count.
        ASSERT_EQ(english[s].size(), french[s].size()) << "section " << s;
        for (size_t i = 0; i < english[s].size(); ++i) {
            // The order counts as well as the kinds: callers pass one fixed argument list, so a
            // translation that swapped "%s" and "%d" would print the wrong things.
            EXPECT_EQ(conversions(english[s][i]), conversions(french[s][i])) << "section " << s << " entry " << i;
            // An empty entry can have a meaning of its own, such as the separator in section 5,
            // and must sit at the same place in both languages.
            EXPECT_EQ(english[s][i].empty(), french[s][i].empty()) << "section " << s << " entry " << i;
        }
    }
}

// One expectation per cited text. The kinds use the letters that conversions() returns, so {3, 24,
// "sd"} says that alert 24 takes a string and then an integer.
struct cited {
    int section;
    int index;
    const char* kinds;
};

// Every entry the program cites, with the arguments its callers pass.
const cited cited_entries[] = {
    // Labels, captions and short texts.
    {0, 6, ""}, {0, 8, ""}, {0, 22, ""}, {0, 23, ""}, {0, 25, ""}, {0, 33, ""}, {0, 34, ""}, {0, 35, ""},
    {0, 39, "d"}, {0, 52, ""}, {0, 53, ""}, {0, 54, ""}, {0, 55, ""}, {0, 56, ""}, {0, 57, ""}, {0, 62, ""},
    {0, 63, ""}, {0, 68, ""}, {0, 69, ""}, {0, 70, ""}, {0, 71, ""}, {0, 72, ""}, {0, 73, ""}, {0, 75, ""},
    {0, 76, ""}, {0, 88, "s"}, {0, 90, ""}, {0, 91, ""}, {0, 96, ""}, {0, 97, ""}, {0, 98, "s"}, {0, 102, ""},
    {0, 106, ""}, {0, 112, ""}, {0, 113, ""}, {0, 114, ""}, {0, 115, ""}, {0, 117, ""}, {0, 131, ""},
    {0, 132, ""}, {0, 140, ""}, {0, 141, ""}, {0, 142, ""}, {0, 143, ""}, {0, 146, ""}, {0, 147, ""},
    {0, 148, ""}, {0, 149, ""}, {0, 150, ""}, {0, 151, ""}, {0, 152, ""}, {0, 153, ""}, {0, 154, ""},
    {0, 182, ""}, {0, 183, "sdsf"}, {0, 184, "s"}, {0, 185, "sdd"}, {0, 186, ""}, {0, 187, "ddd"},
    {0, 200, ""}, {0, 217, ""}, {0, 240, "d"}, {0, 260, ""}, {0, 261, ""}, {0, 264, ""}, {0, 265, ""},
    {0, 266, ""}, {0, 300, "d"}, {0, 320, ""}, {0, 321, ""}, {0, 323, "sf"}, {0, 337, ""}, {0, 338, ""},
    {0, 339, ""}, {0, 340, ""},
    // Status-line help.
    {1, 4, ""}, {1, 6, ""}, {1, 9, ""}, {1, 10, ""}, {1, 16, ""}, {1, 17, ""}, {1, 18, ""}, {1, 19, ""},
    {1, 20, ""}, {1, 21, ""}, {1, 26, ""}, {1, 28, ""},
    // Status-line warnings.
    {2, 0, ""}, {2, 2, ""}, {2, 6, ""}, {2, 7, ""}, {2, 8, ""}, {2, 9, ""}, {2, 11, ""}, {2, 12, ""},
    {2, 13, ""}, {2, 14, ""}, {2, 15, ""}, {2, 16, ""}, {2, 17, ""}, {2, 18, ""},
    // Alerts.
    {3, 0, "ds"}, {3, 2, ""}, {3, 4, ""}, {3, 5, "s"}, {3, 6, ""}, {3, 7, "s"}, {3, 8, "s"}, {3, 9, "s"},
    {3, 10, "s"}, {3, 14, "s"}, {3, 15, ""}, {3, 16, ""}, {3, 18, ""}, {3, 19, ""}, {3, 20, ""},
    {3, 21, "s"}, {3, 22, ""}, {3, 23, "d"}, {3, 24, "sd"}, {3, 25, "d"}, {3, 26, "d"}, {3, 27, "fd"}, {3, 28, ""},
    {3, 30, ""}, {3, 31, ""}, {3, 32, ""}, {3, 35, "ds"}, {3, 36, ""}, {3, 37, ""}, {3, 38, ""},
    {3, 39, ""}, {3, 40, ""}, {3, 42, "sd"}, {3, 43, "d"}, {3, 44, "sd"}, {3, 45, ""}, {3, 46, "d"},
    {3, 47, ""}, {3, 50, "d"}, {3, 51, ""}, {3, 52, ""}, {3, 53, ""}, {3, 54, ""}, {3, 55, ""},
    {3, 56, "sd"}, {3, 57, "sd"}, {3, 58, "sd"}, {3, 59, "sd"}, {3, 60, "dd"}, {3, 61, "dd"},
    {3, 62, "sd"}, {3, 63, "sd"}, {3, 64, ""}, {3, 66, "ssd"}, {3, 67, "ssd"}, {3, 68, "ssd"},
    {3, 69, ""}, {3, 70, ""}, {3, 75, ""}, {3, 77, ""}, {3, 78, "sd"}, {3, 79, ""}, {3, 80, ""}, {3, 82, ""},
    {3, 85, "s"},
};

TEST_F(message_files_test, every_cited_entry_exists_with_the_arguments_of_its_callers) {
    for (int language : {0, 1}) {
        const language_texts t = load(language);
        for (const cited& c : cited_entries) {
            const auto& s = t[static_cast<size_t>(c.section)];
            // Guards the access below. A failure here leaves the whole test, so later entries and
            // the other language are not looked at until it is mended.
            ASSERT_LT(static_cast<size_t>(c.index), s.size()) << language << ": " << c.section << "/" << c.index;
            const std::string& text = s[static_cast<size_t>(c.index)];
            // Checked apart from the conversions, because an empty text also has none and would
            // match an entry whose kinds are "".
            EXPECT_FALSE(text.empty()) << language << ": " << c.section << "/" << c.index;
            EXPECT_EQ(conversions(text), c.kinds) << language << ": " << c.section << "/" << c.index;
        }
    }
}

TEST_F(message_files_test, the_lists_follow_the_rules_of_their_readers) {
    for (int language : {0, 1}) {
        const language_texts t = load(language);
        // Output sizes: width and height as the first two numbers; the last entry names no size.
        ASSERT_GE(t[4].size(), 2u);
        // Leaves out the last entry, which is checked for holding no digits. The count of at least
        // 2 above ensures one real size before it.
        for (size_t i = 0; i + 1 < t[4].size(); ++i) {
            int w = 0, h = 0;
            // Both numbers must be read: "320 x 240" gives 2, while a text without the x between
            // them stops at 1.
            EXPECT_EQ(std::sscanf(t[4][i].c_str(), "%d x %d", &w, &h), 2) << t[4][i];
        }
        EXPECT_EQ(t[4].back().find_first_of("0123456789"), std::string::npos);
        // Antialiasing: level 0, a separator, levels 1 to 3.
        ASSERT_EQ(t[5].size(), 5u);
        EXPECT_TRUE(t[5][1].empty());
        EXPECT_EQ(t[6].size(), 4u); // output types 0 to 3
        EXPECT_EQ(t[7].size(), 6u); // picker modes
        EXPECT_EQ(t[8].size(), 6u); // projections
    }
}

TEST_F(message_files_test, each_file_begins_with_its_language_name_alone_on_its_line) {
    EXPECT_EQ(read_file("quilva0.mes").substr(0, 8), "English\n");
    // The literal is split because a hex escape takes as many hex digits as follow, and the next
    // letter, a, is one. The name is in a one-byte encoding, so with its line end it is 9 bytes
    // long.
    EXPECT_EQ(read_file("quilva1.mes").substr(0, 9), "Fran\xE7" "ais\n");
}

} // namespace
