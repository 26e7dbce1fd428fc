// The interface-file reader: every statement, the alerts of malformed files, the counting rule, re-reading
// with open windows, and bounded words.
#include <cstring>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/program.h"
#include "core/strings.h"
#include "itf_fixture.h"
#include "ui/keyword_lookup.h"
#include "ui/platform/text.h"

namespace {

// Names are declared ahead of the lines that use them, because the reader turns a name into its
// value or table index when it meets it. References may differ in case from the declaration (BIG,
// LOGO, BODY), and NULL stands for an empty reference. Window 7 has a slot in itf.index, window
// 300 does not.
const char* const every_statement = R"(# A file with every statement.
name: sample
font: big 0 16
font: small 1 12
color: none -1 -1 -1
color: ink 1 2 3
color: Paper 200 201 202
color: sel 9 9 9
style: body small r ink paper sel ink none paper
style: plain BIG g ink paper ink paper ink paper
cadre: bevel paper ink sel none paper ink sel
pict: logo logo.tga none ink 1
widget: knob logo NULL LOGO -4 second
begin: first
type: 3
window: 7
position: -1 20
size: 200 100
background: paper
resizeable: 1
closeable: 1
zoomable: 1
modale: 1
title: 12
image: logo 5 6
image: extra.tga 7 8
cadre: bevel 1 2 3 4
message: 13 10 11 12 14 BODY
item: 4 knob 1 2 3 4 5 body bevel handle
item: 9 NULL -1 -2 -3 -4 -1 NULL NULL NULL
end
begin: NULL
window: 300
end
)";

TEST_F(itf_test, a_file_with_every_statement_loads_into_exactly_its_definitions) {
    load(every_statement);
    EXPECT_TRUE(alerts().empty());
    EXPECT_STREQ(itf.name, "sample");
    EXPECT_EQ(itf.loaded_number, 0);

    ASSERT_EQ(itf.fonts.size(), 2u);
    EXPECT_EQ(itf_font_at(0), win_font_metrics(0, 16));
    EXPECT_EQ(itf_font_at(1), win_font_metrics(1, 12));
    // Both ends of the font table are probed: index 2 is one past the last entry and -1 is below
    // the first, and each has to give null instead of reading outside the table.
    EXPECT_EQ(itf_font_at(2), nullptr);
    EXPECT_EQ(itf_font_at(-1), nullptr);

    ASSERT_EQ(itf.colours.size(), 4u);
    // Three times -1 packs to -1, the value that means "no colour" wherever a colour is stored.
    // The name "none" has no special meaning to the reader; it works because the file declares it.
    EXPECT_EQ(itf.colours[0].colour, -1);
    // The three numbers become the bytes 0xRRGGBB, so 200 201 202 is 0xC8 0xC9 0xCA and gives
    // 0xC8C9CA.
    EXPECT_EQ(itf.colours[1].colour, 0x010203);
    EXPECT_EQ(itf.colours[2].colour, 0xC8C9CA);

    // The style index is its position in the file, and the lookup ignores case. This ASSERT guards
    // the pointer used below, which would be null if the style were missing.
    ASSERT_EQ(itf_find_text_style("BODY"), 0);
    const text_style* body = itf_text_style_at(0);
    EXPECT_EQ(body->font, itf_font_at(1));
    // The letter r is stored as 3 and g, in the second style, as 2.
    EXPECT_EQ(body->alignment, 3);
    // The six names after the alignment, in file order: ink, paper, sel, ink, none, paper. The
    // fifth is -1 because "none" was declared that way.
    const int body_colours[6] = {0x010203, 0xC8C9CA, 0x090909, 0x010203, -1, 0xC8C9CA};
    EXPECT_EQ(std::memcmp(body->colours, body_colours, sizeof body_colours), 0);
    EXPECT_EQ(itf_text_style_at(1)->alignment, 2);
    EXPECT_EQ(itf_text_style_at(1)->font, itf_font_at(0));

    ASSERT_EQ(itf_find_frame_style("bevel"), 0);
    const frame_style* bevel = itf_frame_style_at(0);
    // The first colour of a cadre line is the fill. The other six go into the colours array, so
    // paper is the fill and the array starts with ink.
    EXPECT_EQ(bevel->fill, 0xC8C9CA);
    const int bevel_colours[6] = {0x010203, 0x090909, -1, 0xC8C9CA, 0x010203, 0x090909};
    EXPECT_EQ(std::memcmp(bevel->colours, bevel_colours, sizeof bevel_colours), 0);

    simage* logo = imgreg_find("LOGO");
    ASSERT_NE(logo, nullptr);
    EXPECT_STREQ(logo->file, "logo.tga");
    // The two colour names of a pict line land in user_a and user_b, here none (-1) and ink
    // (0x010203), and its last number in keep_pixels.
    EXPECT_EQ(logo->user_a, -1);
    EXPECT_EQ(logo->user_b, 0x010203);
    EXPECT_EQ(logo->keep_pixels, 1);
    EXPECT_EQ(logo->loaded, 0);  // nothing is read yet

    ASSERT_EQ(itf_find_widget_style("knob"), 0);
    const widget_style* knob = itf_widget_style_at(0);
    // The widget line names logo, NULL and LOGO: the first and third resolve to the same
    // registered picture, and NULL leaves a null slot in between, so the positions of the slots
    // are kept.
    EXPECT_EQ(knob->pictures[0], logo);
    EXPECT_EQ(knob->pictures[1], nullptr);
    EXPECT_EQ(knob->pictures[2], logo);
    EXPECT_EQ(knob->inset, -4);
    // Width and height stay -1 until the style is measured from its pictures; reading the
    // interface file does not open them.
    EXPECT_EQ(knob->width, -1);
    EXPECT_EQ(knob->height, -1);
    EXPECT_STREQ(knob->second_name, "second");

    window_def* d = def(7);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "first");
    EXPECT_EQ(d->kind, 3);
    EXPECT_EQ(d->x, -1);
    EXPECT_EQ(d->y, 20);
    // The definition holds the position twice: x and y can change at run time, while file_x and
    // file_y hold what the file gave. Right after a read the two agree.
    EXPECT_EQ(d->file_x, -1);
    EXPECT_EQ(d->file_y, 20);
    EXPECT_EQ(d->width, 200);
    EXPECT_EQ(d->file_height, 100);
    EXPECT_EQ(d->background, 0xC8C9CA);
    // The sum is 4 because each of the four flag lines in the file sets its field to 1.
    EXPECT_EQ(d->resizeable + d->closeable + d->zoomable + d->modal, 4);
    EXPECT_EQ(d->title, 12);
    ASSERT_EQ(d->picture_count, 2);
    EXPECT_EQ(d->pictures[0].picture, logo);
    EXPECT_EQ(d->pictures[0].x, 5);
    // No pict line declares extra.tga, so the image line registers it itself, with the file name
    // as picture name, no colours (-1) and pixels not kept.
    simage* extra = d->pictures[1].picture;
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra, imgreg_find("extra.tga"));
    EXPECT_STREQ(extra->file, "extra.tga");
    EXPECT_EQ(extra->keep_pixels, 0);
    EXPECT_EQ(extra->user_a, -1);
    EXPECT_EQ(extra->user_b, -1);
    EXPECT_EQ(d->pictures[1].y, 8);
    ASSERT_EQ(d->frame_count, 1);
    EXPECT_EQ(d->frames[0].style, 0);
    EXPECT_EQ(d->frames[0].height, 4);
    ASSERT_EQ(d->text_count, 1);
    // A message line gives number, x, y, width, height and style, so 13 10 11 12 14 BODY has
    // message 13 and width 12. BODY resolves to style 0.
    EXPECT_EQ(d->texts[0].message, 13);
    EXPECT_EQ(d->texts[0].width, 12);
    EXPECT_EQ(d->texts[0].style, 0);
    // Callbacks come from the code that opens the window, never from the file, so a fresh
    // definition has none.
    for (win_callback cb : {d->callbacks.paint, d->callbacks.unload, d->callbacks.close}) EXPECT_EQ(cb, nullptr);
    EXPECT_EQ(d->open_window, nullptr);

    // Items, newest first.
    const item_def* i = d->items;
    // Each item is put in front of the list, so item 9, the last in the file, is met first and
    // item 4 follows it.
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->number, 9);
    EXPECT_EQ(i->widget_style, -1);
    EXPECT_EQ(i->text_style, -1);
    EXPECT_EQ(i->frame_style, -1);
    EXPECT_EQ(i->message, -1);
    EXPECT_STREQ(i->name, "");
    i = i->next;
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->number, 4);
    EXPECT_EQ(i->widget_style, 0);
    // After the number and the widget style an item line gives x, y, width, height, message, text
    // style, frame style and name: 1 2 3 4 5 body bevel handle.
    EXPECT_EQ(i->x, 1);
    EXPECT_EQ(i->file_x, 1);
    EXPECT_EQ(i->height, 4);
    EXPECT_EQ(i->file_height, 4);
    EXPECT_EQ(i->message, 5);
    EXPECT_EQ(i->text_style, 0);
    EXPECT_EQ(i->frame_style, 0);
    EXPECT_STREQ(i->name, "handle");
    EXPECT_EQ(i->next, nullptr);

    // After a read the definitions stand in reverse file order; 300 is reached through the list only.
    ASSERT_NE(itf.defs, nullptr);
    EXPECT_EQ(itf.defs->number, 300);
    EXPECT_STREQ(itf.defs->name, "");
    EXPECT_EQ(itf.defs->next, d);
    // Without a title line the title stays -1, which is no message number.
    EXPECT_EQ(itf.defs->title, -1);
    EXPECT_EQ(itf_find_def(300), itf.defs);
    EXPECT_EQ(itf.index[7], d);
    for (size_t n = 0; n < itf.index.size(); ++n)
        if (n != 7) {
            EXPECT_EQ(itf.index[n], nullptr) << n;
        }
}

TEST_F(itf_test, statement_words_match_by_prefix_up_to_a_colon_or_the_line_end) {
    // "Windows:" is "window"; a keyword without a colon takes its argument from the next line; CR LF and
    // CR line ends count as one; "end" as the file's last word needs no line end.
    load("BEGIN: a\r\nWindows: 3\r\ntype\r\n2\rSIZEABLE: 1\nend");
    EXPECT_TRUE(alerts().empty());
    ASSERT_NE(def(3), nullptr);
    EXPECT_EQ(def(3)->kind, 2);
    // "SIZEABLE:" begins with "size": it reads the two numbers that follow.
    EXPECT_EQ(def(3)->width, 1);
}

TEST_F(itf_test, a_file_of_comments_only_gives_no_definitions_and_no_alert) {
    // The third line shows that blanks may stand before the # of a comment.
    load("# nothing\n\n   # at all\n");
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(itf.defs, nullptr);
}

// One faulty file with the alerts it has to give, in the order they are raised, and whether
// reading survives the fault.
struct malformed_case {
    // Becomes part of the test's name, so gtest accepts only letters, digits and underscores here,
    // and two cases may not share one.
    const char* name;
    const char* text;
    // A line of -1 leaves the line number unchecked, as for alert 5 at the end of the input.
    std::vector<alert_seen> expected;
    const char* then;  // a colour declared after the fault, or null when reading stops before it
};

// gtest finds this by argument-dependent lookup and prints the case's name on a failure. Without
// it the raw bytes of the struct would be printed.
void PrintTo(const malformed_case& c, std::ostream* os) { *os << c.name; }

class itf_malformed : public itf_test, public ::testing::WithParamInterface<malformed_case> {};

TEST_P(itf_malformed, gives_its_alerts_and_goes_on_or_stops_as_the_fault_says) {
    const malformed_case& c = GetParam();
    write_file("logo.tga", "");
    load(c.text);
    // This has to be an ASSERT: the loop indexes both lists with one counter, so a shorter alert
    // list would be read past its end.
    ASSERT_EQ(alerts().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(alerts()[i].number, c.expected[i].number) << i;
        EXPECT_EQ(alerts()[i].word, c.expected[i].word) << i;
        if (c.expected[i].line >= 0) {
            EXPECT_EQ(alerts()[i].line, c.expected[i].line) << i;
        }
    }
    // The last colour read tells whether the reader got beyond the fault, since the cases that go
    // on end with "color: after". The emptiness test comes first because back() on an empty vector
    // is undefined.
    const bool later_read = !itf.colours.empty() && text_compare_nocase(itf.colours.back().name, "after") == 0;
    EXPECT_EQ(later_read, c.then != nullptr);
}

// The word carried by alert 5 is the file's name; load() writes number 0 unless told otherwise.
std::string quilva0() { return "quilva0.itf"; }

INSTANTIATE_TEST_SUITE_P(
    cases, itf_malformed,
    ::testing::Values(
        malformed_case{"misspelt_top_keyword_stops", "colour: x 1 2 3\ncolor: after 1 1 1\n",
                       {{42, "colour:", 1}}, nullptr},
        malformed_case{"window_keyword_at_top_stops", "color: a 1 1 1\nwindow: 3\ncolor: after 1 1 1\n",
                       {{42, "window:", 2}}, nullptr},
        malformed_case{"end_at_top_stops", "end\ncolor: after 1 1 1\n", {{42, "end", 1}}, nullptr},
        malformed_case{"unknown_word_in_a_window_skips_its_line",
                       "begin: w\nbogus: 1 2\nwindow: 3\nend\ncolor: after 1 1 1\n", {{42, "bogus:", 2}}, "after"},
        malformed_case{"top_keyword_in_a_window_skips_its_line",
                       "begin: w\ncolor: x 1 2 3\nend\ncolor: after 1 1 1\n", {{44, "color:", 2}}, "after"},
        malformed_case{"undeclared_colour_is_black",
                       "begin: w\nbackground: nothing\nend\ncolor: after 1 1 1\n", {{56, "nothing", 2}}, "after"},
        malformed_case{"empty_colour_name", "color: c 1 1 1\nstyle: s f m c NULL c c c c\ncolor: after 1 1 1\n",
                       {{56, "f", 2}, {56, "NULL", 2}}, "after"},
        malformed_case{"bad_alignment", "font: f 0 1\ncolor: c 1 1 1\nstyle: s f q c c c c c c\ncolor: after 1 1 1\n",
                       {{62, "q", 3}}, "after"},
        malformed_case{"undeclared_styles_of_an_item",
                       "begin: w\nitem: 1 knob 0 0 1 1 -1 body rim name\ncadre: rim 1 2 3 4\nmessage: 1 0 0 9 9 body\n"
                       "end\ncolor: after 1 1 1\n",
                       {{59, "knob", 2}, {58, "body", 2}, {63, "rim", 2}, {63, "rim", 3}, {58, "body", 4}},
                       "after"},
        malformed_case{"unregistered_picture_of_a_widget_style",
                       "widget: knob missing NULL NULL 0 NULL\ncolor: after 1 1 1\n", {{57, "missing", 1}}, "after"},
        malformed_case{"picture_declared_twice_keeps_the_first",
                       "pict: logo logo.tga none none 1\ncolor: none -1 -1 -1\npict: LOGO other.tga none none 0\n"
                       "color: after 1 1 1\n",
                       {{56, "none", 1}, {56, "none", 1}, {44, "LOGO", 3}}, "after"},
        malformed_case{"end_of_input_inside_a_window",
                       "color: a 1 1 1\nbegin: w\nwindow: 3\nsize: 10", {{5, quilva0(), -1}}, nullptr},
        malformed_case{"end_of_input_after_begin", "begin:", {{5, quilva0(), -1}}, nullptr},
        malformed_case{"end_of_input_inside_an_item_line", "begin: w\nwindow: 3\nitem: 4 NULL 10",
                       {{5, quilva0(), -1}}, nullptr},
        malformed_case{"null_image_reads_its_numbers_as_a_word_and_skips_the_next_line",
                       "begin: w\nimage: NULL 10 20\nwindow: 3\nwindow: 4\nend\ncolor: after 1 1 1\n",
                       {{42, "10 20", 2}}, "after"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(itf_test, the_null_image_case_loses_the_line_after_it) {
    // After NULL the image statement reads no numbers, so "10 20" is taken as a statement word up
    // to the line end. It is unknown, and skipping the rest of "its" line then swallows "window:
    // 3". The number therefore comes from "window: 4".
    load("begin: w\nimage: NULL 10 20\nwindow: 3\nwindow: 4\nend\n");
    EXPECT_EQ(def(3), nullptr);
    ASSERT_NE(def(4), nullptr);
    EXPECT_EQ(def(4)->picture_count, 0);
}

TEST_F(itf_test, a_window_cut_short_by_the_end_of_the_file_is_dropped_and_the_earlier_ones_stay) {
    load("begin: a\nwindow: 1\nend\nbegin: b\nwindow: 2\nitem: 5 NULL 0 0 1 1 -1 NULL NULL x\n");
    EXPECT_NE(def(1), nullptr);
    EXPECT_EQ(def(2), nullptr);
    // The index is checked apart from the lookup: a slot still pointing at the dropped definition
    // would dangle.
    EXPECT_EQ(itf.index[2], nullptr);
    ASSERT_NE(itf.defs, nullptr);
    EXPECT_EQ(itf.defs->next, nullptr);
}

TEST_F(itf_test, an_input_that_ends_inside_an_item_line_gives_the_item_back) {
    // Read again and again, the cut file takes no more memory than once: every item it began returns
    // to the pool with its definition.
    write_file("quilva0.itf", "begin: w\nwindow: 3\nitem: 4 NULL 10");
    itf_load(0);
    // The baseline is taken after one read, so whatever a single read leaves allocated counts on
    // both sides. The 250 further reads would each add an item if the unfinished definition did
    // not give it back.
    const int64_t once = mem_live_bytes();
    for (int i = 0; i < 250; ++i) itf_load(0);
    EXPECT_EQ(mem_live_bytes(), once);
    EXPECT_EQ(def(3), nullptr);
}

TEST_F(itf_test, the_counting_rule_keeps_the_last_slot_for_entries_beyond_the_capacity) {
    std::string text = "color: c 1 1 1\nstyle: s NULL m c c c c c c\ncadre: f c c c c c c c\nbegin: w\nwindow: 1\n";
    // The capacities are 10 frames, 20 texts and 10 pictures. Entries beyond them overwrite the
    // last slot while the count stays put: of 11 frames, slot 8 keeps number 9 and slot 9 holds
    // 11, so number 10 is lost.
    for (int k = 1; k <= 11; ++k) text += "cadre: f " + std::to_string(k) + " 0 1 1\n";
    for (int k = 1; k <= 21; ++k) text += "message: " + std::to_string(k) + " 0 0 1 1 s\n";
    for (int k = 1; k <= 12; ++k) text += "image: p" + std::to_string(k) + ".tga " + std::to_string(k) + " 0\n";
    load(text + "end\n");
    const window_def* d = def(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->frame_count, 10);
    EXPECT_EQ(d->frames[8].x, 9);
    EXPECT_EQ(d->frames[9].x, 11);
    EXPECT_EQ(d->text_count, 20);
    EXPECT_EQ(d->texts[19].message, 21);
    EXPECT_EQ(d->picture_count, 10);
    EXPECT_EQ(d->pictures[9].x, 12);
}

TEST_F(itf_test, the_later_of_two_items_with_one_number_answers_the_queries) {
    load("begin: w\nwindow: 1\nsize: 100 100\nitem: 3 NULL 1 1 5 5 -1 NULL NULL a\n"
         "item: 3 NULL 7 8 5 5 -1 NULL NULL b\nend\n");
    int x = 0, y = 0;
    // Item b was put in front of item a in the list, and the query answers with b's 7, 8. Both are
    // positive, so they come back without being resolved against the window's size.
    ASSERT_TRUE(itf_item_position(1, 3, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

TEST_F(itf_test, every_word_is_bounded_and_names_are_cut_to_31_characters) {
    const std::string huge(5000, 'n');
    // The second line is a statement word without a colon. It is unknown at top level, so it
    // raises 42 and ends the read; the word in the alert is cut to 255 characters, the colour's
    // name to 31.
    load("color: " + huge + " 1 2 3\n" + huge + "\n# a statement word of 5000 letters stops the read\n");
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].number, 42);
    EXPECT_EQ(alerts()[0].word.size(), 255u);
    ASSERT_EQ(itf.colours.size(), 1u);
    EXPECT_EQ(std::string(itf.colours[0].name), std::string(31, 'n'));

    load("pict: " + huge + " " + huge + ".tga NULL NULL 1\nbegin: " + huge + "\nwindow: 2\nimage: " + huge +
         " 1 2\nitem: 1 NULL 0 0 1 1 -1 NULL NULL " + huge + "\nend\n");
    const window_def* d = def(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::strlen(d->name), 31u);
    EXPECT_EQ(std::strlen(d->items->name), 31u);
    simage* p = d->pictures[0].picture;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::strlen(p->name), 31u);
    // File names have the larger bound of 255 characters, so the ".tga" at the end of the 5000
    // letters is cut off too.
    EXPECT_EQ(std::strlen(p->file), 255u);
}

TEST_F(itf_test, a_missing_file_gives_alert_10_and_keeps_the_definitions) {
    load("begin: w\nwindow: 4\nend\n");
    window_def* before = def(4);
    itf_load(5);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].number, 10);
    EXPECT_EQ(alerts()[0].word, "quilva5.itf");
    // The same pointer, and not just an equal definition, shows that the old set was not released
    // before the file was found missing.
    EXPECT_EQ(def(4), before);
    EXPECT_EQ(itf.loaded_number, 0);
}

TEST_F(itf_test, the_installer_reads_its_own_files) {
    // The file name depends on which program is set. load() writes the quilva names, so the
    // renderer is set again before the test ends.
    use_installer();
    EXPECT_EQ(itf_file_name(3), "quilvar3.itf");
    use_renderer();
    EXPECT_EQ(itf_file_name(3), "quilva3.itf");
}

// ---- Re-reading

std::vector<std::string> events;

// The callback receives only the window's record, so it finds the number by asking which
// definition has that window open. It closes the window itself, as unloading is expected to do.
void record_unload(window_rec* w) {
    for (int n : {8, 17, 30})
        if (itf_window_of(n) == w) {
            events.push_back("unload " + std::to_string(n));
            itf_close_window(n);
        }
}

// Passes itself on as the reopen callback, so that a window reopened once can be reopened by the
// next read as well.
void reopen(int n) {
    events.push_back("reopen " + std::to_string(n));
    itf_open_window(n, 1, itf_on_paint, record_unload, nullptr, nullptr, nullptr, itf_on_move, reopen);
}

const char* const two_windows = "begin: a\nwindow: 8\nsize: 30 20\nend\nbegin: b\nwindow: 17\nsize: 30 20\nend\n";

TEST_F(itf_test, re_reading_unloads_the_open_windows_and_reopens_them_the_earlier_opened_first) {
    load(two_windows);
    // The log is shared by the tests of this file, so each starts by emptying it.
    events.clear();
    ASSERT_TRUE(itf_open_window(17, 1, itf_on_paint, record_unload, nullptr, nullptr, nullptr, itf_on_move, reopen));
    ASSERT_TRUE(itf_open_window(8, 1, itf_on_paint, record_unload, nullptr, nullptr, nullptr, itf_on_move, reopen));
    itf_reload();
    // Opening moves a definition to the front of the list, so after opening 17 and then 8 the list
    // runs 8, 17. Unloading follows that order, and reopening runs the other way, which leaves 8
    // in front again.
    EXPECT_EQ(events, (std::vector<std::string>{"unload 8", "unload 17", "reopen 17", "reopen 8"}));
    EXPECT_NE(itf_window_of(8), nullptr);
    EXPECT_NE(itf_window_of(17), nullptr);
    EXPECT_EQ(itf.defs->number, 8);
    EXPECT_EQ(def(8)->callbacks.reopen, reopen);
}

TEST_F(itf_test, a_window_the_new_file_does_not_define_stays_closed) {
    load(two_windows);
    events.clear();
    ASSERT_TRUE(itf_open_window(17, 1, itf_on_paint, record_unload, nullptr, nullptr, nullptr, itf_on_move, reopen));
    ASSERT_TRUE(itf_open_window(8, 1, itf_on_paint, record_unload, nullptr, nullptr, nullptr, itf_on_move, reopen));
    load("begin: a\nwindow: 8\nsize: 30 20\nend\n", 1);
    // Both windows are unloaded before the new file replaces the definitions; 17 then has no
    // definition to be reopened from.
    EXPECT_EQ(events, (std::vector<std::string>{"unload 8", "unload 17", "reopen 8"}));
    EXPECT_EQ(itf.loaded_number, 1);
    EXPECT_EQ(itf_window_of(17), nullptr);
}

TEST_F(itf_test, re_reading_releases_its_own_pictures_and_keeps_those_of_other_modules) {
    // Registered directly and not through an interface file, so a re-read must leave it alone.
    simage* about = imgreg_add("about", "ilogovue.tga", 0, 0, 1);
    load("pict: logo logo.tga NULL NULL 1\nbegin: w\nwindow: 1\nimage: auto.tga 0 0\nend\n");
    alerts().clear();
    ASSERT_NE(imgreg_find("logo"), nullptr);
    ASSERT_NE(imgreg_find("auto.tga"), nullptr);
    // Three ways to own a picture are covered: a pict line, an image line naming an unregistered
    // file, and a picture added at run time. All three go with the next read.
    ASSERT_EQ(itf_window_add_picture(1, "added.tga", 0), 1);
    load("pict: other other.tga NULL NULL 1\npict: ABOUT x.tga NULL NULL 1\n");
    EXPECT_EQ(imgreg_find("logo"), nullptr);
    EXPECT_EQ(imgreg_find("auto.tga"), nullptr);
    EXPECT_EQ(imgreg_find("added.tga"), nullptr);
    EXPECT_NE(imgreg_find("other"), nullptr);
    EXPECT_EQ(imgreg_find("about"), about);
    EXPECT_STREQ(about->file, "ilogovue.tga");
    // A picture of the file may not take the name another module holds.
    const std::vector<int> numbers = [] {
        std::vector<int> n;
        for (const alert_seen& a : alerts()) n.push_back(a.number);
        return n;
    }();
    // The two pict lines each name NULL for two colours, which gives the four 56. The 44 is for
    // ABOUT, which collides with "about" because names ignore case.
    EXPECT_EQ(numbers, (std::vector<int>{56, 56, 56, 56, 44}));
}

TEST_F(itf_test, colours_pack_their_three_numbers_without_a_range_check) {
    load("color: a -1 -1 -1\ncolor: b 300 0 0\ncolor: c 0 0 256\ncolor: d 2147483647 0 0\n");
    EXPECT_EQ(itf.colours[0].colour, -1);
    EXPECT_EQ(itf.colours[1].colour, 300 << 16);
    EXPECT_EQ(itf.colours[2].colour, 256);
    EXPECT_EQ(itf.colours[3].colour, static_cast<int>(0xFFFF0000u));
}

} // namespace
