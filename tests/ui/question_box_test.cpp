// The question box's protocol: one box at a time, answers through the callback after the box closed, the
// entry's text, and a waiting caller whose box nobody answers.
#include "ui/question_box.h"

#include <string>
#include <vector>

#include "quilvar_test.h"

namespace {

struct answer {
    int button;
    std::string text;
    int open_then; // whether a box was open when the callback ran
};
std::vector<answer> answers;
void record(int button, const char* text) { answers.push_back({button, text, box_state.open}); }

class question_box_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        answers.clear();
        box_state = box_state_rec{};
    }
    void TearDown() override {
        box_responder = nullptr;
        quilvar_test::TearDown();
    }
};

} // namespace

TEST_F(question_box_test, nothing_opens_a_box_that_nothing_can_answer) {
    EXPECT_EQ(box_ask(nullptr, 117, 1, 1, 0, record, 0, 1), 0);
    EXPECT_EQ(box_ask_three(nullptr, 8, record, 0, 1), 0);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_TRUE(answers.empty());
}

TEST_F(question_box_test, a_box_is_answered_once_closed_and_a_second_request_is_refused) {
    box_responder = [](const box_state_rec&) {};
    ASSERT_EQ(box_ask_three(nullptr, 8, record, 0, 1), 1);
    EXPECT_EQ(box_state.window, 21);
    EXPECT_EQ(box_state.variant, 1);
    EXPECT_EQ(box_ask(nullptr, 117, 1, 1, 0, record, 0, 0), 0) << "one box at a time";
    box_answer(2, "ignored without a field");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].button, 2);
    EXPECT_EQ(answers[0].text, "");
    EXPECT_EQ(answers[0].open_then, 0);
    box_answer(0); // no box: nothing
    EXPECT_EQ(answers.size(), 1u);

    // A waiting caller with an entry field: the answer comes before box_ask returns.
    box_responder = [](const box_state_rec& b) {
        EXPECT_STREQ(b.initial_text.data(), "Hall");
        box_answer(1, "Living room");
    };
    EXPECT_EQ(box_ask("Hall", 19, 1, 1, 0, record, 31, 1), 1);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].button, 1);
    EXPECT_EQ(answers[1].text, "Living room");

    // Left unanswered, a waiting caller's box closes without its callback.
    box_responder = [](const box_state_rec&) {};
    EXPECT_EQ(box_ask(nullptr, 117, 1, 1, 0, record, 0, 1), 1);
    EXPECT_EQ(box_state.open, 0);
    EXPECT_EQ(answers.size(), 2u);
}
