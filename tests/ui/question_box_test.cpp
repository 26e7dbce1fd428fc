// The question box on the program's own windows 15 and 21, answered as a user answers it: the buttons of
// each layout, Enter and Escape by their actions, the close box, the entry field and its text, the wrapped
// message, the wait, one box at a time, and the box that opens again after an interface re-read.
#include "ui/question_box.h"

#include <string>
#include <tuple>
#include <vector>

#include "program_windows_fixture.h"
#include "ui/platform/test_input.h"

namespace {

constexpr int label_cancel = 271, label_ok = 270, label_yes = 272, label_no = 273;
constexpr int question_replace = 117;  // "Replace the loaded scene?"
constexpr int question_name = 114;     // "New name of the material:"
constexpr int question_save = 8;       // "The scene has unsaved changes. Save them first?"

// One call of the callback, kept by value so that the test can look at it after the box and its
// text are gone.
struct answer {
    int button;
    std::string text;
    int open_then;  // whether a box was open when the callback ran
};
std::vector<answer> answers;
// The text goes straight into a std::string, so the box must pass an empty text and not a null
// pointer when it has no entry field.
void record(int button, const char* text) { answers.push_back({button, text, box_state.open}); }

class question_box_test : public program_windows_test {
protected:
    void SetUp() override {
        program_windows_test::SetUp();
        answers.clear();
    }
    // Message 1 of the labels becomes a text that wraps to three lines in window 15; message 0 is empty.
    static void load_long_label() {
        std::string mes = read_file("quilva0.mes");
        const std::string filler = "\n1 \"\"";
        const size_t at = mes.find(filler);
        // A failed assertion returns from this helper only. The message file is then left
        // unchanged, and the calling test goes on with the failure recorded.
        ASSERT_NE(at, std::string::npos);
        mes.replace(at, filler.size(),
                    "\n1 \"The picture of the background is larger than the view, and reading it takes a "
                    "while. Read it anyway, or keep the plain background for this scene?\"");
        write_file("quilva0.mes", mes);
        msg_load(0);
    }
    // The messages are pumped before returning, so the answer is already recorded when the caller
    // looks at it.
    static void click_close_box() {
        test_click_close_box(box_window());
        ASSERT_TRUE(test_pump_all());
    }
};

// ---- Two buttons: the layouts and the key actions

struct layout_case {
    // The items are places in window 15 and the labels are message numbers. The first button
    // answers 0 and the second answers 1.
    int layout;
    int first_item, second_item;
    int first_label, second_label;
};

class box_layouts : public question_box_test, public ::testing::WithParamInterface<std::tuple<layout_case, int>> {};

TEST_P(box_layouts, show_their_buttons_and_answer_enter_escape_and_the_close_box) {
    const auto& [l, action] = GetParam();
    // Both keys get the same action here, so one loop can expect the same answer from Enter and
    // Escape. Elsewhere the first action belongs to Enter and the second to Escape.
    ASSERT_EQ(box_ask(nullptr, question_replace, l.layout, action, action, record, 0, 0), 1);
    EXPECT_EQ(box_state.window, 15);
    EXPECT_EQ(place_of(box_state.buttons[0].live()), item_at(15, l.first_item));
    EXPECT_EQ(place_of(box_state.buttons[1].live()), item_at(15, l.second_item));
    EXPECT_EQ(text_of(box_state.buttons[0].live()), msg_text(l.first_label));
    EXPECT_EQ(text_of(box_state.buttons[1].live()), msg_text(l.second_label));
    EXPECT_EQ(box_state.buttons[2].live(), nullptr);
    EXPECT_EQ(text_of(box_state.lines[0].live()), "Replace the loaded scene?");

    // Enter and Escape answer by their action; action 2 leaves the box as it is.
    for (const char* key : {"\r", "\x1b"}) {
        SCOPED_TRACE(key[0] == '\r' ? "Enter" : "Escape");
        answers.clear();
        // With actions 0 and 1 the Enter pass has closed the box, so Escape needs a new one. With
        // action 2 the same box stays open through both keys, and asking again would be refused.
        if (!box_state.open) {
            ASSERT_EQ(box_ask(nullptr, question_replace, l.layout, action, action, record, 0, 0), 1);
        }
        press_keys(key);
        if (action == 2) {
            EXPECT_EQ(box_state.open, 1);
            EXPECT_TRUE(answers.empty());
            continue;
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].button, action);
        // The box counts as closed before the callback runs, which is what lets a callback open
        // another one.
        EXPECT_EQ(answers[0].open_then, 0);
        EXPECT_EQ(box_state.open, 0);
        EXPECT_EQ(itf_window_of(15), nullptr);
    }

    // The close box: yes unless the layout is 0.
    answers.clear();
    if (!box_state.open) {
        ASSERT_EQ(box_ask(nullptr, question_replace, l.layout, action, action, record, 0, 0), 1);
    }
    click_close_box();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, l.layout != 0 ? 1 : 0);
    EXPECT_EQ(box_state.open, 0);
}

// Three layouts times three actions give nine cases.
INSTANTIATE_TEST_SUITE_P(cases, box_layouts,
                         ::testing::Combine(::testing::Values(layout_case{0, 23, 24, label_cancel, label_ok},
                                                              layout_case{1, 22, 25, label_no, label_yes},
                                                              layout_case{2, 23, 25, label_cancel, label_yes}),
                                            ::testing::Values(0, 1, 2)),
                         [](const auto& info) {
                             // GoogleTest needs a unique name of letters, digits and underscores
                             // for each case, such as layout_1_action_2.
                             return "layout_" + std::to_string(std::get<0>(info.param).layout) + "_action_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST_F(question_box_test, enter_with_action_1_answers_as_a_click_on_the_yes_button) {
    // The same question is answered once by a click and once by Enter, and both answers must agree
    // in button, text and box state.
    ASSERT_EQ(box_ask(nullptr, question_replace, 1, 1, 0, record, 0, 0), 1);
    click_box_button(1);
    ASSERT_EQ(box_ask(nullptr, question_replace, 1, 1, 0, record, 0, 0), 1);
    press_keys("\r");
    ASSERT_EQ(answers.size(), 2u);
    for (const answer& a : answers) {
        EXPECT_EQ(a.button, 1);
        EXPECT_EQ(a.text, "");
        EXPECT_EQ(a.open_then, 0);
    }
    // And the other button answers 0.
    ASSERT_EQ(box_ask(nullptr, question_replace, 1, 1, 0, record, 0, 0), 1);
    click_box_button(0);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].button, 0);
}

// ---- The entry field

TEST_F(question_box_test, a_field_of_length_0_answers_an_empty_text) {
    // The length decides whether there is a field: with 0 the initial text "Hall" is ignored. The
    // letters typed below then have nowhere to go, and the final Enter still answers by its
    // action.
    ASSERT_EQ(box_ask("Hall", question_name, 1, 1, 0, record, 0, 0), 1);
    EXPECT_EQ(box_state.has_entry, 0);
    EXPECT_EQ(box_state.entry.live(), nullptr);
    press_keys("Kitchen\r");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 1);
    EXPECT_EQ(answers[0].text, "");
}

std::vector<int> second_box_opened;
// The answer is recorded before the next box opens; the other way round, open_then would show the
// new box instead of the state the callback was called in.
void rename_then_ask_again(int button, const char* text) {
    record(button, text);
    second_box_opened.push_back(box_ask_three(nullptr, question_save, record, 0, 1));
}

TEST_F(question_box_test, the_typed_text_reaches_the_callback_after_the_box_closed_and_it_can_open_the_next) {
    char initial[32] = "Hall";
    // The length counts characters without the terminator: 31 fit the 32 bytes of the caller's
    // array.
    ASSERT_EQ(box_ask(initial, question_name, 1, 1, 0, rename_then_ask_again, 31, 0), 1);
    std::snprintf(initial, sizeof initial, "gone");  // the box keeps its own copy
    widget* field = box_state.entry.live();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(text_of(field), "Hall");
    EXPECT_EQ(wid_focus_line(), wid_line(field, 0)) << "the field has the keyboard";
    EXPECT_EQ(wid_line(field, 0)->max_length, 31);
    // The whole text is selected: typing replaces it.
    press_keys("Living room\r");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 1);
    EXPECT_EQ(answers[0].text, "Living room");
    EXPECT_EQ(answers[0].open_then, 0);
    EXPECT_EQ(second_box_opened, std::vector<int>{1});
    // By now the shared state describes the box opened in the callback. Finishing the first box
    // must not clear it afterwards, so the state is open, on window 21 and without an entry field.
    EXPECT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.window, 21);
    EXPECT_EQ(box_state.has_entry, 0);
    EXPECT_EQ(box_state.entry.live(), nullptr);
}

TEST_F(question_box_test, the_field_stands_under_the_last_line_of_the_message) {
    load_long_label();
    // The field takes item 12 for no line or one line and moves down one item for each further
    // line, so three lines give 12 + 2 = 14. An empty message and the number -1 both show no line.
    struct {
        int message;
        int lines;
        int entry_item;
    } const cases[] = {{1, 3, 14}, {question_name, 1, 12}, {0, 0, 12}, {-1, 0, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_EQ(box_ask("x", c.message, 0, 0, 0, record, 10, 0), 1);
        int shown = 0;
        // Live widgets are counted, not their texts, so a line that was created empty would count
        // as well.
        for (const widget_slot& s : box_state.lines) shown += s.live() != nullptr;
        EXPECT_EQ(shown, c.lines);
        EXPECT_EQ(place_of(box_state.entry.live()), item_at(15, c.entry_item));
        // Closing is needed before the next case, because a box still open would make the next
        // box_ask return 0.
        box_close(nullptr);
        EXPECT_EQ(box_state.entry.live(), nullptr);
        EXPECT_TRUE(answers.empty()) << "a box closed by its owner is not answered";
    }
}

// ---- One box at a time, and the wait

TEST_F(question_box_test, a_second_request_while_one_is_open_is_refused_and_never_called_back) {
    ASSERT_EQ(box_ask(nullptr, question_replace, 1, 1, 0, record, 0, 0), 1);
    EXPECT_EQ(box_ask(nullptr, question_name, 0, 0, 0, rename_then_ask_again, 31, 0), 0);
    // This request also asks to wait. Being refused, it must return 0 at once and not stay for the
    // answer to somebody else's box.
    EXPECT_EQ(box_ask_three(nullptr, question_save, rename_then_ask_again, 1, 1), 0);
    // The refused requests must leave the first box's message, actions and callback alone: Escape
    // below still answers 0 to record.
    EXPECT_EQ(box_state.message, question_replace);
    press_keys("\x1b");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 0);
    EXPECT_TRUE(second_box_opened.empty());
}

TEST_F(question_box_test, a_waiting_call_returns_after_the_answer) {
    // The key has to be sent before the call, since a waiting box_ask does not return until it is
    // answered and a later line could not answer it.
    test_type("\r");
    EXPECT_EQ(box_ask(nullptr, question_replace, 1, 1, 0, record, 0, 1), 1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 1);

    // Answered by a click from inside the wait; the callback's own box does not hold the caller.
    from_the_loop([] { click_box_button(0); });
    // The wait ends with the answer to its own question, not with the absence of an open box: when
    // it returns, the box from the callback is open on window 21. The text is empty because the
    // field started empty and nothing was typed.
    EXPECT_EQ(box_ask(nullptr, question_name, 1, 1, 0, rename_then_ask_again, 20, 1), 1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].button, 0);
    EXPECT_EQ(answers[1].text, "");
    EXPECT_EQ(second_box_opened, std::vector<int>{1});
    EXPECT_EQ(box_state.window, 21);
    EXPECT_EQ(box_state.open, 1);
}

TEST_F(question_box_test, an_interface_reread_opens_the_box_again_from_its_own_copy) {
    std::string initial = "Hall";
    ASSERT_EQ(box_ask(initial.c_str(), question_name, 1, 1, 0, record, 31, 0), 1);
    // The string passed in is overwritten, so the "Hall" seen after the reread can only come from
    // the box's own copy.
    initial.assign(40, '#');
    // The window and widgets are made anew, but it is still the same question, so its request
    // number must not change and no answer may be reported.
    const uint32_t request = box_state.request;
    itf_reload();
    ASSERT_EQ(box_state.open, 1);
    EXPECT_EQ(box_state.request, request);
    ASSERT_NE(itf_window_of(15), nullptr);
    EXPECT_EQ(text_of(box_state.entry.live()), "Hall");
    EXPECT_EQ(text_of(box_state.lines[0].live()), "New name of the material:");
    EXPECT_TRUE(answers.empty());
    // Typing replaces "Hall" again, which shows that the reopened field has both the keyboard and
    // its whole text selected.
    press_keys("Porch\r");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, "Porch");
}

// ---- Three buttons

class three_buttons : public question_box_test, public ::testing::WithParamInterface<int> {};

TEST_P(three_buttons, answer_by_their_order_with_enter_saving_and_escape_and_the_close_box_cancelling) {
    // The flag moves the first button only, between items 22 and 25; the other two stay on items
    // 23 and 24. The box keeps the choice as variant 1 or 2.
    const int first_on_22 = GetParam();
    const int first_item = first_on_22 ? 22 : 25;
    for (int button = 0; button < 3; ++button) {
        SCOPED_TRACE(button);
        ASSERT_EQ(box_ask_three(nullptr, question_save, record, 0, first_on_22), 1);
        EXPECT_EQ(box_state.window, 21);
        EXPECT_EQ(box_state.variant, first_on_22 ? 1 : 2);
        EXPECT_EQ(place_of(box_state.buttons[0].live()), item_at(21, first_item));
        EXPECT_EQ(place_of(box_state.buttons[1].live()), item_at(21, 23));
        EXPECT_EQ(place_of(box_state.buttons[2].live()), item_at(21, 24));
        click_box_button(button);
    }
    ASSERT_EQ(box_ask_three(nullptr, question_save, record, 0, first_on_22), 1);
    press_keys("\r");
    ASSERT_EQ(box_ask_three(nullptr, question_save, record, 0, first_on_22), 1);
    press_keys("\x1b");
    ASSERT_EQ(box_ask_three(nullptr, question_save, record, 0, first_on_22), 1);
    click_close_box();
    std::vector<int> buttons;
    for (const answer& a : answers) buttons.push_back(a.button);
    // The first three answers are the clicks in button order. Then Enter gives 2, and Escape and
    // the close box both give 1.
    EXPECT_EQ(buttons, (std::vector<int>{0, 1, 2, 2, 1, 1}));
    EXPECT_EQ(box_state.open, 0);
}

INSTANTIATE_TEST_SUITE_P(cases, three_buttons, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "first_on_22" : "first_on_25"; });

TEST_F(question_box_test, the_close_box_of_three_buttons_cancels_whatever_the_last_layout) {
    // Layout 0 makes the close box answer 0. Using it first shows that this setting does not carry
    // over to the three-button box, whose close box must answer 1.
    ASSERT_EQ(box_ask(nullptr, question_replace, 0, 0, 0, record, 0, 0), 1);
    press_keys("\r");
    ASSERT_EQ(box_ask_three(nullptr, question_save, record, 0, 1), 1);
    click_close_box();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].button, 1);
}

TEST_F(question_box_test, without_its_window_the_box_cannot_open) {
    write_file("quilva4.itf", "begin: nothing\nwindow: 3\nsize: 10 10\nend\n");
    itf_load(4);
    // Waiting is asked for here too: with no window there can be no answer, so the call has to
    // return 0 instead of waiting, and the callback is not called.
    EXPECT_EQ(box_ask(nullptr, question_replace, 1, 1, 0, record, 0, 1), 0);
    EXPECT_EQ(box_ask_three(nullptr, question_save, record, 1, 1), 0);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_TRUE(answers.empty());
}

} // namespace
