#include "ui/question_box.h"

#include "core/strings.h"

box_state_rec box_state;
std::function<void(const box_state_rec&)> box_responder;

namespace {

int open_box(int wait) {
    // Nothing draws the box yet, so nothing but the responder could answer it.
    if (!box_responder) return 0;
    box_state.open = 1;
    box_state.active = box_state.callback;
    box_responder(box_state);
    if (wait && box_state.open) box_close(nullptr);
    return 1;
}

} // namespace

int box_ask(const char* initial_text, int message, int layout, int enter_action, int escape_action,
            box_result_callback callback, int field_length, int wait) {
    if (box_state.open) return 0;
    box_state.variant = 0;
    box_state.window = 15;
    box_state.message = message;
    box_state.layout = layout;
    box_state.enter_action = enter_action;
    box_state.escape_action = escape_action;
    box_state.field_length = field_length;
    text_copy(box_state.initial_text.data(), initial_text ? initial_text : "", box_text_size);
    box_state.callback = callback;
    return open_box(wait);
}

int box_ask_three(const char* initial_text, int message, box_result_callback callback, int wait, int first_on_22) {
    if (box_state.open) return 0;
    box_state.variant = first_on_22 ? 1 : 2;
    box_state.window = 21;
    box_state.message = message;
    box_state.field_length = -1;
    text_copy(box_state.initial_text.data(), initial_text ? initial_text : "", box_text_size);
    box_state.callback = callback;
    return open_box(wait);
}

void box_close(window_rec*) {
    box_state.open = 0;
}

void box_answer(int button, const char* text) {
    if (!box_state.open) return;
    // The text is copied before the box goes, as the field goes with it.
    std::array<char, box_text_size> answer{};
    if (box_state.field_length > 0) text_copy(answer.data(), text ? text : "", box_text_size);
    const box_result_callback callback = box_state.active;
    box_close(nullptr);
    if (callback) callback(button, answer.data());
}
