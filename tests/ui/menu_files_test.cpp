// Reading menu files: keywords by prefix, underlines, items and their shortcut entries, named sub-menus, the
// counted arena, the installer's file and arena, the program's own two files, and every error ending the
// program with its text.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "core/program.h"
#include "menu_fixture.h"

namespace {

// One row of the title test. The number n counts characters from 1, while pos counts from 0, so n
// = 3 underlines the N of WINDOWS at pos 2. A number outside the title leaves the text as it is,
// with pos -1 and letter 0; an item without an underline has -1 as its letter instead.
struct select_case {
    int n;
    const char* shown;
    int pos;
    int letter;
};

} // namespace

// Words that merely begin with a keyword are accepted, in either case: menu_x and MENUS both open
// a menu. The longer menu_pomme and menus_type must be matched before menu, or they would open
// menus too and the bar would hold more than three titles.
TEST_F(menu_test, keywords_are_found_by_prefix_in_table_order) {
    load("menu_pomme \"About us\"\n"
         "menu_x \"First\" { \"a\" { function 5 } }\n"
         "menus_type 3 check_mark \"v\"\n"
         "MENUS \"Second\" { id 7 function 70 checkable help \"menu help\" }\n"
         "menu \"Third\" { }\n");
    EXPECT_STREQ(about_menu_text, "About us");
    EXPECT_EQ(titles(), (std::vector<std::string>{"First", "Second", "Third"}));
    const menu_rec* second = menu_at(1);
    // Menus without an id are numbered from 256. A menu with its own id takes no number from that
    // count, so the third menu gets 257 and not 258.
    EXPECT_EQ(menu_at(0)->id, 256);
    EXPECT_EQ(second->id, 7);
    EXPECT_EQ(menu_at(2)->id, 257);
    EXPECT_EQ(second->command, 70);
    EXPECT_EQ(second->flags, menu_flag_checkable);
    EXPECT_STREQ(second->help, "menu help");
    EXPECT_EQ(menu_at(0)->item_count, 1);
    EXPECT_EQ(item_at(menu_at(0), 0)->command, 5);
}

TEST_F(menu_test, select_key_underlines_a_character_of_the_title_only_within_it) {
    // WINDOWS has seven characters: 1 and 7 are the ends of the range, 0 and 8 lie just outside
    // it, and -2 must not be used as an index. The expected letters are lower case although the
    // title is in capitals.
    const select_case cases[] = {
        {3, "WI&NDOWS", 2, 'n'}, {1, "&WINDOWS", 0, 'w'}, {7, "WINDOW&S", 6, 's'},
        {0, "WINDOWS", -1, 0},   {8, "WINDOWS", -1, 0},  {-2, "WINDOWS", -1, 0},
    };
    for (const select_case& c : cases) {
        SCOPED_TRACE(c.n);
        load("menu \"WINDOWS\" { select_key " + std::to_string(c.n) + " }\n");
        EXPECT_EQ(titles(), std::vector<std::string>{c.shown});
        EXPECT_EQ(menu_at(0)->underline_pos, c.pos);
        EXPECT_EQ(menu_at(0)->underline_letter, c.letter);
    }
}

TEST_F(menu_test, underlined_items_add_shortcut_entries_and_show_their_short_cut_names) {
    // The items differ in which of underline, short cut name and key they have, because the
    // underline decides whether the other two take effect. Keyed has a name and a key but no
    // underline, so it shows no name and adds no entry.
    load("menu \"File\" {\n"
         "  \"Open\" { function 1 select_key 1 short_cut_name \"Ctrl+O\" short_cut_key \"^O\" }\n"
         "  \"Plain\" { function 2 select_key 2 }\n"
         "  \"Keyed\" { function 3 short_cut_name \"Ctrl+K\" short_cut_key \"^K\" }\n"
         "  separating_line\n"
         "  \"Lower\" { function 4 select_key 1 short_cut_key \"^s\" stay_open }\n"
         "  \"Long\" { function 5 select_key 4 short_cut_name \"Control+Xtra\" short_cut_key \"^XYZ\" }\n"
         "  \"Nothing\" { }\n"
         "}\n");
    // An underlined item gets a tab even when no name follows it, as Plain does. The name is cut
    // to seven characters for display, so Control+Xtra shows as Control.
    EXPECT_EQ(item_texts(0), (std::vector<std::string>{"&Open\tCtrl+O", "P&lain\t", "Keyed", "", "&Lower\t",
                                                        "Lon&g\tControl", "Nothing"}));
    EXPECT_TRUE(native_item(0, 3)->separator);
    // The key is its text's second character, as written; an item without underline has no entry.
    EXPECT_EQ(shortcuts(), (std::vector<menu_shortcut>{{'O', 1}, {0, 2}, {'s', 4}, {'X', 5}}));
    const menu_item* longer = item_at(menu_at(0), 5);
    // The record keeps more of the name than the bar shows: nine characters here against seven
    // there. Of the key text ^XYZ two characters stay, which is all the shortcut entry needs.
    EXPECT_STREQ(longer->short_cut_name, "Control+X");
    EXPECT_STREQ(longer->short_cut_key, "^X");
    // Positions count from 1 and include the separating line, so the item at index 5 has position
    // 6.
    EXPECT_EQ(longer->position, 6);
    EXPECT_EQ(item_at(menu_at(0), 4)->flags, menu_flag_stay_open);
    const menu_item* nothing = item_at(menu_at(0), 6);
    // An item without a function gets command -1, in the record and in the native entry alike. It
    // cannot be mistaken for command 0.
    EXPECT_EQ(nothing->command, -1);
    EXPECT_EQ(nothing->underline_letter, -1);
    EXPECT_EQ(native_item(0, 6)->command, -1);
}

TEST_F(menu_test, texts_built_for_display_are_cut_to_63_characters) {
    const std::string text(70, 'x');
    load("menu \"" + text + "\" { select_key 1 \"" + text + "\" { function 1 select_key 2 short_cut_name \"k\" } }\n");
    // The limit covers the whole built text, the & included: one & and 62 letters make 63. In the
    // item below, the & after the first x leaves room for 61 more letters, and the tab and the
    // name k are lost.
    EXPECT_EQ(titles()[0], "&" + std::string(62, 'x'));
    EXPECT_EQ(item_texts(0)[0], "x&" + std::string(61, 'x'));
    // A text shown as it was read is not built, so not cut.
    load("menu \"" + text + "\" { \"" + text + "\" { function 1 } }\n");
    EXPECT_EQ(titles()[0], text);
    EXPECT_EQ(item_texts(0)[0], text);
}

TEST_F(menu_test, a_named_sub_menu_is_attached_once_and_marked_with_its_item) {
    // Both sub-menus are defined ahead of the menu so that one can be claimed by name and the
    // other left over. Claiming takes Recent off the list of named sub-menus, which is why Other
    // is then its head and its last entry.
    load("sub_menu \"Recent\" { \"one\" { function 11 } }\n"
         "sub_menu \"Other\" { }\n"
         "menu \"File\" { \"Open recent\" { sub_menu \"Recent\" function 10 } }\n");
    const menu_item* item = item_at(menu_at(0), 0);
    ASSERT_NE(item->sub_menu, nullptr);
    EXPECT_STREQ(item->sub_menu->title, "Recent");
    ASSERT_NE(menus.named_sub_menus, nullptr);
    EXPECT_STREQ(menus.named_sub_menus->title, "Other");
    EXPECT_EQ(menus.named_sub_menus->next, nullptr);
    // Only plain items are built; the sub-menu's matches do not count for the result.
    EXPECT_EQ(item_texts(0), std::vector<std::string>{"Open recent"});
    // The result is 0 although the item with command 11 is found and its flag set. A caller
    // therefore cannot read 0 as proof that no record was changed.
    EXPECT_EQ(menu_enable(11, 1), 0);
    EXPECT_EQ(item->sub_menu->first_item->flags, menu_flag_enabled);
}

TEST_F(menu_test, the_arena_counts_records_and_texts_as_the_format_does) {
    // 44 + "M" and 56 + "abc": a file that fits exactly.
    g_profile.menu_arena_size = 106;
    load("menu \"M\" { \"abc\" { } }\n");
    EXPECT_EQ(menus.arena_used, 106);
    EXPECT_STREQ(item_at(menu_at(0), 0)->text, "abc");
}

TEST_F(menu_test, the_installer_reads_its_own_file_into_its_larger_arena) {
    // The installer's settings have to be in place before the file is read, since they decide both
    // its name and the arena's size.
    use_installer();
    ASSERT_EQ(g_profile.menu_arena_size, 6000);
    // 46 for the menu and 52 items of 106: more than the renderer's 5000 bytes.
    std::string text = "menu \"M\" {\n";
    // The 49 letters and their terminating zero make each item 56 + 50 = 106 bytes. With the
    // menu's 46 the total is 46 + 52 * 106 = 5558, above 5000 and below 6000. The letters repeat
    // after 26 items, so items with equal texts are accepted too.
    for (int i = 0; i < 52; ++i) text += "  \"" + std::string(49, static_cast<char>('a' + i % 26)) + "\" { stay_open }\n";
    text += "}\n";
    write_file("quilvar0.mnu", text);
    // The fixture's load() would write quilva0.mnu, so this test writes the installer's file
    // itself and calls menu_load directly.
    menu_load(0);
    EXPECT_EQ(menus.arena_used, 5558);
    EXPECT_EQ(menu_at(0)->item_count, 52);
    EXPECT_STREQ(menus.file_name, "quilvar0.mnu");
    // Accepted without effect.
    EXPECT_EQ(item_at(menu_at(0), 0)->flags, 0);
}

TEST_F(menu_test, files_with_windows_line_ends_and_comments_read_alike) {
    // The last comment has no line end, so the end of the file must close it without an error. The
    // brace directly before function checks that a brace needs no space around it.
    load("# comment\r\nmenu \"A\" # after the title\r\n{\r\n \"x\" {function 3 select_key 1}\r\n}\r\n# end");
    EXPECT_EQ(titles(), std::vector<std::string>{"A"});
    EXPECT_EQ(item_texts(0), std::vector<std::string>{"&x\t"});
}

// ---- Errors

struct fatal_case {
    // It becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    const char* text;   // null: no file
    const char* error;  // what the error file holds
    int arena = 0;      // 0: the profile's
};

class menu_errors : public menu_test, public ::testing::WithParamInterface<fatal_case> {};

// A load that fails does not return to its caller, so the macro catches the end of the program and
// checks its exit code. The checks after it look at what the failed load left behind.
TEST_P(menu_errors, end_the_program_with_their_text) {
    const fatal_case& c = GetParam();
    if (c.arena) g_profile.menu_arena_size = c.arena;
    // The fixture has already written a quilva0.mnu, so a case without text has to remove it to
    // get a missing file.
    if (c.text)
        write_file("quilva0.mnu", c.text);
    else
        std::remove("quilva0.mnu");
    EXPECT_PROGRAM_END(-1, menu_load(0));
    EXPECT_EQ(error_file(), c.error);
    // The scanner must have closed its file even though the load was broken off in the middle of
    // it.
    EXPECT_EQ(g_scanner.fd, -1);
}

const fatal_case fatal_cases[] = {
    {"a_sub_menu_used_twice",
     "sub_menu \"S\" { \"x\" { function 1 } }\nmenu \"M\" {\n \"a\" { sub_menu \"S\" }\n \"b\" { sub_menu \"S\" }\n}\n",
     "Sub menu 'S' not found on file 'quilva0.mnu',line 4.\n"},
    {"a_quoted_word_for_a_keyword", "\"menu\" \"M\" { }\n", "Menu file 'quilva0.mnu': quoting error at 'menu', line 1"},
    {"a_quoted_word_in_an_item", "menu \"M\" {\n \"a\" { \"function\" 3 }\n}\n",
     "Menu file 'quilva0.mnu': quoting error at 'function', line 2"},
    {"a_title_without_quotes", "menu M { }\n", "Menu file 'quilva0.mnu': quoting error at 'M', line 1"},
    {"a_help_text_without_quotes", "menu \"M\" {\n help me\n}\n",
     "Menu file 'quilva0.mnu': quoting error at 'me', line 2"},
    {"an_unknown_word", "menu \"M\" {\n  frobnicate\n}\n",
     "Menu file 'quilva0.mnu': unknown word 'frobnicate', line 2"},
    {"an_unknown_word_in_an_item", "menu \"M\" { \"a\" { fonction 3 } }\n",
     "Menu file 'quilva0.mnu': unknown word 'fonction', line 1"},
    {"a_keyword_outside_a_menu", "\n\ncheckable\n", "Menu file 'quilva0.mnu': misplaced 'checkable', line 3"},
    {"a_separator_inside_an_item", "menu \"M\" { \"a\" { separating_line } }\n",
     "Menu file 'quilva0.mnu': misplaced 'separating_line', line 1"},
    {"a_menu_inside_a_menu", "menu \"M\" { menu \"N\" { } }\n", "Menu file 'quilva0.mnu': misplaced 'menu', line 1"},
    {"a_missing_brace", "menu \"M\" x }\n", "Menu file 'quilva0.mnu': misplaced 'x', line 1"},
    {"a_missing_brace_after_an_item", "menu \"M\" {\n \"a\"\n \"b\" { } }\n",
     "Menu file 'quilva0.mnu': misplaced '\"', line 3"},
    {"an_arena_one_byte_short", "menu \"M\" { \"abc\" { } }\n", "MENU_BUFFER_SIZE too small", 105},
    {"the_end_inside_a_block", "menu \"M\" { \"a\" { function 1 ", "Unexpected end of the file 'quilva0.mnu'!"},
    {"a_missing_file", nullptr, "\nSORRY, cannot find or use 'quilva0.mnu'!\n"},
};

INSTANTIATE_TEST_SUITE_P(menu_files, menu_errors, ::testing::ValuesIn(fatal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The program's own files

namespace {

// Holds plain values and no pointers into the menu records, so the summary of the first file can
// still be compared after the second has been loaded.
struct file_summary {
    std::map<int, int> counts;       // items of each command
    std::set<int> checkable;
    std::map<char, int> shortcuts;   // Ctrl letter: command
    // A string and not a set, so that a letter used by two titles stays visible as a duplicate.
    std::string title_letters;
    int arena_used = 0;
};

// Compared as a whole set: an extra command in a menu file fails the test just as a missing one
// does. A new command has to be added here and to both files.
const std::set<int> required_commands = {1,  3,  4,  5,  6,  11, 12, 14, 20, 21, 22, 23, 25, 28, 29, 30,
                                         31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 44, 50, 51, 60, 61,
                                         62, 70, 71, 73, 74, 80, 81, 82, 83, 84, 85, 90, 91, 92, 999};
const std::set<int> checked_commands = {30, 31, 32, 33, 34, 35, 36, 50, 60, 61, 62, 70, 71, 73, 74};

// Reads the global menus, so it must follow menu_load. Its checks do not stop the walk, and one
// run reports the faults of the whole file.
file_summary summarise() {
    file_summary s;
    s.arena_used = menus.arena_used;
    // Together with the check that no item has a sub-menu, this shows that the file defines none,
    // used or unused.
    EXPECT_EQ(menus.named_sub_menus, nullptr);
    EXPECT_GT(std::strlen(about_menu_text), 0u);
    for (const menu_rec* m = menus.menu_bar; m; m = m->next) {
        SCOPED_TRACE(m->title);
        EXPECT_GE(m->underline_pos, 0);
        s.title_letters += static_cast<char>(m->underline_letter);
        EXPECT_EQ(m->help, nullptr);
        // Begins empty for each menu: two items of one menu may not share a letter, but items of
        // different menus may.
        std::string item_letters;
        for (const menu_item* it = m->first_item; it; it = it->next) {
            if (it->flags & menu_flag_separator) continue;
            SCOPED_TRACE(it->text);
            // An item without a function is counted under -1, which is not among the required
            // commands, so it fails the later comparison.
            ++s.counts[it->command];
            if (it->flags & menu_flag_checkable) s.checkable.insert(it->command);
            EXPECT_EQ(it->help, nullptr);
            EXPECT_EQ(it->sub_menu, nullptr);
            if (it->underline_letter >= 0) {
                EXPECT_EQ(item_letters.find(static_cast<char>(it->underline_letter)), std::string::npos);
                item_letters += static_cast<char>(it->underline_letter);
            }
            if (!it->short_cut_key[0]) continue;
            // A key works only on an underlined item, as "^" and an upper-case letter whose control code
            // reaches the shortcuts.
            const char letter = it->short_cut_key[1];
            EXPECT_GE(it->underline_letter, 0);
            EXPECT_EQ(it->short_cut_key[0], '^');
            EXPECT_TRUE(letter >= 'A' && letter <= 'Z' && !std::strchr("AHIKLMU", letter)) << letter;
            // Must come before the assignment, which would silently replace the earlier command of
            // the same letter.
            EXPECT_EQ(s.shortcuts.count(letter), 0u) << letter;
            s.shortcuts[letter] = it->command;
        }
    }
    return s;
}

} // namespace

TEST_F(menu_test, both_menu_files_hold_each_command_once_with_the_same_flags_and_allowed_shortcuts) {
    std::vector<file_summary> files;
    for (int language : {0, 1}) {
        SCOPED_TRACE(file_name(language));
        // The program's file is copied into the test's folder, where menu_load looks for it, so
        // the original is never opened for writing.
        write_file(file_name(language), read_file(std::string(QUILVAR_SOURCE_DIR) + "/resources/" + file_name(language)));
        menu_load(language);
        files.push_back(summarise());
        const file_summary& s = files.back();
        std::set<int> commands;
        for (const auto& [command, count] : s.counts) {
            EXPECT_EQ(count, 1) << command;
            commands.insert(command);
        }
        EXPECT_EQ(commands, required_commands);
        EXPECT_EQ(s.checkable, checked_commands);
        EXPECT_EQ(s.shortcuts.at('Q'), 999);
        // Titles open by distinct letters, and not by Alt+D, which the text fields take.
        EXPECT_EQ(std::set<char>(s.title_letters.begin(), s.title_letters.end()).size(), s.title_letters.size());
        EXPECT_EQ(s.title_letters.find('d'), std::string::npos);
        EXPECT_LE(s.arena_used, 5000);
        std::printf("%s: %d of the arena's 5000 bytes\n", file_name(language).c_str(), s.arena_used);
    }
    // Texts and underlines may differ between the languages, but a Ctrl letter must run the same
    // command in both.
    EXPECT_EQ(files[0].shortcuts, files[1].shortcuts);
}
