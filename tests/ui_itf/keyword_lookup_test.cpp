// Keyword lookup by prefix in table order, and the empty-name test.
#include <gtest/gtest.h>

#include <string>

#include "ui/keyword_lookup.h"

namespace {

// Order matters: "color" stands before its own prefix "colo", so "color:" gives 19, while
// "colour:" fails on "color" and falls through to 7. The null text ends the table.
const keyword_row table[] = {
    {0, "name"}, {1, "begin"}, {4, "window"}, {19, "color"}, {7, "colo"}, {-1, nullptr},
};

// Case is ignored and the word may run on past the row's text, so "namex" gives 0, but "beg" is
// too short for "begin" and gives -1.
TEST(keyword_lookup, matches_the_first_row_whose_text_begins_the_word) {
    const struct {
        const char* word;
        int code;
    } cases[] = {
        {"begin", 1},   {"BEGIN:", 1},   {"Beginning", 1}, {"beg", -1},     {"Windows:", 4}, {"window", 4},
        {"color:", 19}, {"colour:", 7},  {"col", -1},      {"", -1},        {" begin", -1},  {"namex", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(keyword_lookup(c.word, table), c.code) << c.word;
    EXPECT_EQ(keyword_lookup("begin", nullptr), -1);
    EXPECT_EQ(keyword_lookup(nullptr, table), -1);
}

TEST(keyword_lookup, looks_at_no_more_than_255_characters_of_a_long_word) {
    const std::string word = "WINDOW" + std::string(5000, 'Z');
    EXPECT_EQ(keyword_lookup(word.c_str(), table), 4);
    const std::string long_text(300, 'a');
    // Apart from case the two 300-letter texts are equal, so only the length limit can make this
    // lookup fail.
    const keyword_row long_row[] = {{3, long_text.c_str()}, {-1, nullptr}};
    const std::string as = std::string(300, 'A');
    // The row's text is longer than what is compared, so it cannot be a prefix of the copy.
    EXPECT_EQ(keyword_lookup(as.c_str(), long_row), -1);
}

// The whole text must match in any case: "NULLS", "nul" and a lone space all count as names.
TEST(keyword_is_empty, holds_for_null_empty_null_and_nil_only) {
    EXPECT_TRUE(keyword_is_empty(nullptr));
    for (const char* t : {"", "NULL", "null", "Null", "nil", "NIL", "Nil"}) EXPECT_TRUE(keyword_is_empty(t)) << t;
    for (const char* t : {"NULLS", "nul", "nils", " ", "none"}) EXPECT_FALSE(keyword_is_empty(t)) << t;
}

} // namespace
