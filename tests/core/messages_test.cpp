/*
 * Tests the message table from small files written on the spot: msg_load cuts a file into nine
 * sections, the lookup and format calls read from them, and err_alert reports whatever text stands
 * in msg_buffer. The table, the buffer and the flags gui_ready and alert_open are globals, so
 * tests that raise a flag lower it again. Ends of the program are caught and compared by status,
 * -1 for the renderer and 0 for the installer. Where an alert goes depends on the interface: the
 * error file before it is ready, a message box for the installer once it is.
 */
#include "core/messages.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "core/folders.h"
#include "core/program.h"
#include "core/text_scanner.h"
#include "quilvar_test.h"
#include "ui/platform/message_box.h"

namespace {

class messages_test : public quilvar_test {
protected:
    // Every language loaded here has a menu file, one that holds no menu.
    void SetUp() override {
        quilvar_test::SetUp();
        for (const char* name : {"quilva0.mnu", "quilva1.mnu"}) write_file(name, "# no menus\n");
    }
    void TearDown() override {
        scan_close();
        quilvar_test::TearDown();
    }

    // Reads from the folder the test began in, even after a test has changed the current folder.
    std::string error_file() const { return read_file(path("-ERRORS.QVL")); }

    // The texts of one section up to its end.
    static std::vector<std::string> section(int s) {
        std::vector<std::string> texts;
        for (const char** e = msg_table.section[static_cast<size_t>(s)]; e && *e; ++e) texts.emplace_back(*e);
        return texts;
    }

    // A file with the nine sections; section 3 holds alerts 0 to 10.
    static std::string nine_sections() {
        // A text "NULL" closes a section in either case of letters, here "null" for the first one.
        // Numbers before texts are optional, a # opens a comment unless it stands inside quotes,
        // and the ninth section is closed by the end of the file.
        return "Testish\n"
               "# labels\n"
               "0 \"first label\"\n"
               "1 \"a # is text  with  blanks\"\n"
               "\"null\"\n"
               "\"help\" \"NULL\"\n"
               "0 \"warning %d\" \"NULL\"\n"
               "\"a0\" \"a1\" \"a2\" \"a3\" \"a4\" \"Input of %s ended\" \"a6\" \"a7\" \"a8\" \"a9\"\n"
               "10 \"No file %s here\"\n"
               "\"NULL\"\n"
               "\"320 x 240\" \"NULL\" \"None\" \"NULL\" \"BMP\" \"NULL\" \"RGB\" \"NULL\"\n"
               "\"p0\" \"p1\" \"p2\" \"p3\" \"p4\" \"p5\"\n";
    }
};

TEST_F(messages_test, a_file_is_cut_into_its_nine_sections) {
    write_file("quilva0.mes", nine_sections());
    msg_load(0);
    EXPECT_EQ(msg_table.language, 0);
    EXPECT_EQ(section(0), (std::vector<std::string>{"first label", "a # is text  with  blanks"}));
    // Holds the index of the last text, not the count: two labels give 1, and a section without
    // texts gives -1.
    EXPECT_EQ(msg_table.last[0], 1);
    EXPECT_EQ(section(1), std::vector<std::string>{"help"});
    EXPECT_EQ(msg_table.last[3], 10);
    EXPECT_EQ(section(4), std::vector<std::string>{"320 x 240"});
    EXPECT_EQ(section(7), std::vector<std::string>{"RGB"});
    EXPECT_EQ(section(8), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4", "p5"}));

    EXPECT_STREQ(msg_text(0), "first label");
    // An index past the end or below 0 yields an empty text, so callers need no null check.
    EXPECT_STREQ(msg_text(2), "");
    EXPECT_STREQ(msg_text(-1), "");
    EXPECT_STREQ(msg_format_warning(0, 12), "warning 12");
    EXPECT_STREQ(msg_format_help(1), "");
    EXPECT_STREQ(err_format(5, "a.db"), "Input of a.db ended");
    EXPECT_STREQ(err_format(10, "x.db"), "No file x.db here");
    EXPECT_STREQ(err_format(11), "");
}

TEST_F(messages_test, before_any_file_only_the_missing_file_alert_has_a_text) {
    // Alert 10 has a built-in text because it may have to report a missing file before a table
    // exists.
    EXPECT_STREQ(err_format(10, "x.db"), "Cannot find 'x.db' file!");
    EXPECT_STREQ(err_format(5, "x.db"), "");
    EXPECT_STREQ(msg_text(0), "");
    EXPECT_STREQ(msg_format(3, 1), "");
}

TEST_F(messages_test, a_file_with_fewer_section_ends_leaves_the_later_sections_empty) {
    write_file("quilva0.mes", "Short \"l0\" \"NULL\" \"h0\" \"h1\"\n");
    msg_load(0);
    EXPECT_EQ(section(1), (std::vector<std::string>{"h0", "h1"}));
    EXPECT_EQ(msg_table.last[1], 1);
    EXPECT_EQ(msg_table.last[2], -1);
    EXPECT_TRUE(section(8).empty());
    // The built-in text also stands in when a loaded file has no alert section; an alert 10 in the
    // file takes its place.
    EXPECT_STREQ(err_format(10, "x.db"), "Cannot find 'x.db' file!");
}

TEST_F(messages_test, a_quote_missing_at_a_line_end_does_not_shift_the_texts) {
    // Both passes end a text at its line end, so the second text keeps its own quotes.
    write_file("quilva0.mes", "Lang\n0 \"open text\n1 \"second\"\n\"NULL\"\n");
    msg_load(0);
    EXPECT_EQ(section(0), (std::vector<std::string>{"open text", "second"}));
}

TEST_F(messages_test, a_wrong_number_ends_the_program_naming_it_and_its_line) {
    // After 0 and 1 the next number must be 2. The 3 stands on the fourth line, counting the
    // language name as the first, and both figures appear in the report.
    write_file("quilva0.mes", "Lang\n0 \"a\"\n1 \"b\"\n3 \"c\"\n");
    EXPECT_PROGRAM_END(-1, msg_load(0));
    EXPECT_EQ(error_file(), "Bad error message 3,line 4");
    EXPECT_EQ(msg_table.texts, nullptr);
    // Fatal ends are taken once.
    EXPECT_EQ(err_fatal("later"), 0);
    EXPECT_EQ(error_file(), "Bad error message 3,line 4");
}

TEST_F(messages_test, numbering_starts_again_after_each_section_end) {
    // The closing "NULL" may carry a number too, here 1, the next in turn. After it the count is
    // back at 0.
    write_file("quilva0.mes", "Lang 0 \"a\" 1 \"NULL\" 0 \"b\" 1 \"c\" \"NULL\"\n");
    msg_load(0);
    EXPECT_EQ(section(1), (std::vector<std::string>{"b", "c"}));
}

TEST_F(messages_test, a_missing_file_ends_the_program_through_the_error_file) {
    make_folder("elsewhere");
    ASSERT_EQ(chdir("elsewhere"), 0);
    EXPECT_PROGRAM_END(-1, msg_load(3));
    EXPECT_EQ(error_file(), "\nSORRY, cannot find or use 'quilva3.mes'!\n");
}

TEST_F(messages_test, a_language_without_its_menu_file_ends_the_program_after_its_messages) {
    write_file("quilva2.mes", nine_sections());
    // SetUp writes menu files for languages 0 and 1 alone. The language is already 2 afterwards,
    // which shows that the message table is put in place before the menu file is sought.
    EXPECT_PROGRAM_END(-1, msg_load(2));
    EXPECT_EQ(error_file(), "\nSORRY, cannot find or use 'quilva2.mnu'!\n");
    EXPECT_EQ(msg_table.language, 2);
}

TEST_F(messages_test, a_text_cut_by_the_end_of_the_file_ends_the_program_with_the_old_table_intact) {
    write_file("quilva0.mes", nine_sections());
    msg_load(0);
    // The last text has neither a closing quote nor a line end. A line end would have closed it,
    // as in the test of the missing quote.
    write_file("quilva1.mes", "Lang \"whole\" \"cut short");
    EXPECT_PROGRAM_END(-1, msg_load(1));
    // The alert was formatted from the table in force, which is still whole.
    EXPECT_EQ(error_file(), "Input of quilva1.mes ended");
    EXPECT_EQ(msg_table.language, 0);
    EXPECT_STREQ(msg_text(0), "first label");
}

TEST_F(messages_test, loading_another_language_replaces_the_table) {
    write_file("quilva0.mes", nine_sections());
    write_file("quilva1.mes", "Autre \"premier\" \"NULL\"\n");
    msg_load(0);
    msg_load(1);
    EXPECT_EQ(msg_table.language, 1);
    EXPECT_STREQ(msg_text(0), "premier");
    // The new section holds one text, so the old table's entry 1 must not show through.
    EXPECT_STREQ(msg_text(1), "");
    EXPECT_EQ(msg_table.name_pattern, "quilva%d.mes");
}

TEST_F(messages_test, the_installer_reads_its_own_file) {
    // Comes before msg_load, because the choice of program decides the file name pattern. Both
    // files exist, so reading the wrong one would show in the text.
    use_installer();
    write_file("quilva0.mes", "Wrong \"renderer\" \"NULL\"\n");
    write_file("quilvar0.mes", "Right \"installer\" \"NULL\"\n");
    msg_load(0);
    EXPECT_STREQ(msg_text(0), "installer");
    EXPECT_EQ(msg_table.name_pattern, "quilvar%d.mes");
}

struct format_case {
    const char* text;
    std::vector<msg_arg> args;
    const char* expected;
};

TEST_F(messages_test, texts_whose_conversions_do_not_match_their_arguments_print_safely) {
    // Arguments are used in order and converted to what the letter asks for: 2.9 prints as 2 under
    // %d, a string as 0, and 65 as A under %c. A conversion without an argument prints nothing and
    // a surplus argument is ignored. %n and %p print nothing and use up no argument, so "x" is
    // left for the %s.
    const format_case cases[] = {
        {"%s and %d", {msg_arg("a"), msg_arg(5)}, "a and 5"},
        {"%s", {msg_arg(42)}, "42"},
        {"%d", {msg_arg("text")}, "0"},
        {"%d %d", {msg_arg(7)}, "7 "},
        {"%d", {msg_arg(1), msg_arg(2)}, "1"},
        {"%lf at %d", {msg_arg(2.5), msg_arg(3)}, "2.500000 at 3"},
        {"%d%%", {msg_arg(2.9)}, "2%"},
        {"%n%p%s", {msg_arg("x")}, "x"},
        {"%02d:%5.1lf|%-3s|", {msg_arg(4), msg_arg(1.25), msg_arg("ab")}, "04:  1.2|ab |"},
        {"%c%c", {msg_arg(65), msg_arg("Bee")}, "AB"},
        {"%ld %lu", {msg_arg(static_cast<unsigned long>(9)), msg_arg(-1)}, "9 18446744073709551615"},
        {"end %", {}, "end "},
    };
    for (const format_case& c : cases) {
        char out[msg_buffer_size];
        msg_format_into(out, sizeof out, c.text, c.args);
        EXPECT_STREQ(out, c.expected) << c.text;
    }
}

TEST_F(messages_test, formatted_texts_are_cut_to_the_buffer) {
    const std::string long_name(400, 'n');
    write_file("quilva0.mes", "L \"NULL\" \"NULL\" \"NULL\" \"a0\" \"a1\" \"a2\" \"a3\" \"a4\" \"[%s]\" \"NULL\"\n");
    msg_load(0);
    // The opening bracket and 254 letters make 255 characters; the rest of the name and the
    // closing bracket are cut.
    EXPECT_EQ(std::string(err_format(5, long_name)), "[" + std::string(254, 'n'));
    // A huge width is taken as the largest field.
    char out[600];
    const std::array<msg_arg, 1> one{msg_arg(1)};
    // The 600 bytes of out could hold more, so the 255 characters that come back show the limit on
    // a single field, not the end of the buffer.
    msg_format_into(out, sizeof out, "%999999999d", one);
    EXPECT_EQ(std::string(out), std::string(254, ' ') + "1");
    // The buffer itself may be an argument.
    std::snprintf(msg_buffer, sizeof msg_buffer, "inner");
    EXPECT_STREQ(err_format(5, msg_buffer), "[inner]");
}

TEST_F(messages_test, alerts_before_the_interface_go_to_the_error_file_of_the_startup_folder) {
    make_folder("sub");
    ASSERT_EQ(chdir("sub"), 0);
    // An empty buffer still has to report something, hence the fixed text. The next alert replaces
    // the file's contents instead of adding to them.
    msg_buffer[0] = 0;
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(error_file(), "Unknown error !");
    std::snprintf(msg_buffer, sizeof msg_buffer, "second");
    EXPECT_EQ(err_alert(0), 0);
    EXPECT_EQ(error_file(), "second");
    EXPECT_FALSE(exists(path("sub/-ERRORS.QVL")));
    char here[4096];
    EXPECT_EQ(std::string(getcwd(here, sizeof here)), path("sub")); // the caller's folder is left alone
    std::snprintf(msg_buffer, sizeof msg_buffer, "last");
    EXPECT_PROGRAM_END(-1, err_alert(1));
    EXPECT_EQ(error_file(), "last");
}

TEST_F(messages_test, a_fatal_alert_that_cannot_be_shown_still_ends_the_program) {
    gui_ready = 1;
    // With an alert already open, a plain alert returns 1 and writes nothing. A fatal one falls
    // back to the error file, so its reason is not lost.
    alert_open = 1;
    std::snprintf(msg_buffer, sizeof msg_buffer, "second alert");
    EXPECT_EQ(err_alert(0), 1);
    EXPECT_FALSE(exists(path("-ERRORS.QVL")));
    EXPECT_PROGRAM_END(-1, err_alert(1));
    EXPECT_EQ(error_file(), "second alert");
    alert_open = 0;
    gui_ready = 0;
}

TEST_F(messages_test, the_installer_ends_with_zero_after_a_fatal_alert) {
    use_installer();
    std::snprintf(msg_buffer, sizeof msg_buffer, "bad");
    EXPECT_PROGRAM_END(0, err_alert(1));
    EXPECT_EQ(error_file(), "bad");
}

TEST_F(messages_test, the_installer_shows_its_alerts_in_the_system_message_box) {
    use_installer();
    gui_ready = 1;
    std::snprintf(msg_buffer, sizeof msg_buffer, "no shaders");
    EXPECT_EQ(err_alert(0), 0);
    ASSERT_EQ(message_boxes.shown.size(), 1u);
    EXPECT_EQ(message_boxes.shown[0].title, "Tessor Shaders Installer");
    EXPECT_EQ(message_boxes.shown[0].text, "no shaders");
    EXPECT_EQ(message_boxes.shown[0].icon, box_icon::information);
    EXPECT_EQ(alert_allowed, 1);
    EXPECT_PROGRAM_END(0, err_alert(1));
    // The box has shown the alert, so the error file is not written as well, even for the fatal
    // one.
    EXPECT_FALSE(exists(path("-ERRORS.QVL")));
    gui_ready = 0;
}

} // namespace
