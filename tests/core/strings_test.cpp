#include "core/strings.h"

#include <cstring>
#include <string>

#include "core/memory.h"
#include "quilvar_test.h"

using strings_test = quilvar_test;

TEST_F(strings_test, bounded_copies_pad_and_always_terminate) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // The size counts the terminator: 4 leaves room for three letters and a null, so buf[4] keeps
    // its 'x'.
    text_copy(buf, "abcdef", 4);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    text_copy(buf, "ab", 6);
    // Six bytes are compared as a std::string, because a C string compare would stop at the first
    // null and miss the padding.
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0\0\0", 6));
    text_copy(buf, "abcdef", 1);
    EXPECT_STREQ(buf, "");
    // Five bytes bring the null along. The next four calls, with a zero size, a negative size, a
    // null source and a null destination, must each leave this text as it is.
    std::memcpy(buf, "keep", 5);
    text_copy(buf, "abcdef", 0);
    text_copy(buf, "abcdef", -3);
    text_copy(buf, nullptr, 8);
    text_copy(nullptr, "abc", 8);
    EXPECT_STREQ(buf, "keep");
    // A copy within one buffer moves the text.
    char same[16] = "0123456789";
    // Source and destination overlap here; size 6 moves five characters and a null.
    text_copy(same, same + 2, 6);
    EXPECT_STREQ(same, "23456");

    char* dup = text_dup("hello");
    EXPECT_STREQ(dup, "hello");
    mem_free(dup);
    dup = text_dup(nullptr);
    EXPECT_STREQ(dup, "");
    mem_free(dup);
}

TEST_F(strings_test, case_changes_touch_ascii_letters_only_and_keep_255_characters) {
    // The characters @ [ ` { stand right beside the letter ranges in ASCII, so a range that is one
    // too wide would change them.
    EXPECT_STREQ(text_lower("AbC-Z\xc9@[`{"), "abc-z\xc9@[`{");
    EXPECT_STREQ(text_upper("aBc-z\xe9@[`{"), "ABC-Z\xe9@[`{");
    const std::string long_text(300, 'Q');
    EXPECT_EQ(std::string(text_lower(long_text.c_str())), std::string(255, 'q'));
    EXPECT_STREQ(text_upper(nullptr), "");
    EXPECT_EQ(text_compare_nocase("NULL", "null"), 0);
    EXPECT_LT(text_compare_nocase("abc", "abd"), 0);
    EXPECT_GT(text_compare_nocase("ABD", "abc"), 0);
    EXPECT_LT(text_compare_nocase("ab", "abc"), 0);
    // Bytes above 127 compare as unsigned.
    EXPECT_GT(text_compare_nocase("\xe9", "z"), 0);
}

TEST_F(strings_test, numbers_are_read_whole_and_strictly) {
    struct row {
        const char* text;
        int ok;
        double value;
    };
    const row rows[] = {
        {"12", 1, 12},         {"-3.5", 1, -3.5},   {"1e3", 1, 1000},     {"  3.25  ", 1, 3.25},
        {"3.25 m", 1, 3.25},   {"\t+0.5\n", 1, 0.5}, {".5", 1, 0.5},       {"5.", 1, 5},
        {"-2E-2", 1, -0.02},   {"3.25m", 0, 0},     {"", 0, 0},           {"   ", 0, 0},
        {"inf", 0, 0},         {"nan", 0, 0},       {"0x10", 0, 0},       {"1e", 0, 0},
        {"-", 0, 0},           {".", 0, 0},         {"1,5", 0, 0},        {"--1", 0, 0},
        {"1e400", 0, 0},       {"1e-400", 0, 0},    {"e5", 0, 0},        {"1.2.3", 0, 0},      {"1e+", 0, 0},
    };
    for (const row& r : rows) {
        char text[32];
        std::strcpy(text, r.text);
        // A refused text must leave the result untouched, so -99 has to survive where ok is 0.
        double v = -99;
        EXPECT_EQ(text_to_double(text, &v), r.ok) << r.text;
        EXPECT_EQ(v, r.ok ? r.value : -99) << r.text;
    }
    // The text is cut at the first blank after the number.
    char text[] = " 3.25 m";
    double v;
    EXPECT_EQ(text_to_double(text, &v), 1);
    EXPECT_STREQ(text, " 3.25");
    EXPECT_EQ(text_to_double(nullptr, &v), 0);

    struct int_row {
        const char* text;
        int ok, value;
    };
    const int_row ints[] = {
        {"12", 1, 12},           {" -7 ", 1, -7},       {"+7", 1, 7},   {"-2147483648", 1, INT32_MIN},
        {"12.5", 0, 0},          {"2147483648", 0, 0},  {"1e3", 0, 0},  {"", 0, 0},
        {"0x1f", 0, 0},          {"12 34", 1, 12},
    };
    for (const int_row& r : ints) {
        char t[32];
        std::strcpy(t, r.text);
        int n = -99;
        EXPECT_EQ(text_to_int(t, &n), r.ok) << r.text;
        EXPECT_EQ(n, r.ok ? r.value : -99) << r.text;
    }
}

TEST_F(strings_test, typed_numbers_are_cleaned_to_one_readable_number) {
    struct row {
        const char* in;
        const char* out;
    };
    // A comma counts as a point, and a second point drops the digits after the first: "1.23.45"
    // becomes "1.45". A minus stays only in front, so "1-2" gives "12".
    const row rows[] = {
        {"-1,5", "-1.5"}, {"1-2", "12"},       {"a1b2", "12"},    {"--1", "-1"},    {"x-3", "-3"},
        {"1.23.45", "1.45"}, {"1.2.", "1."},   {"1.2.3.4", "1.4"}, {",,5", ".5"},  {"", ""},
    };
    for (const row& r : rows) EXPECT_STREQ(text_clean_number(r.in), r.out) << r.in;
    EXPECT_STREQ(text_clean_number(nullptr), "");
    EXPECT_EQ(std::string(text_clean_number(std::string(400, '7').c_str())), std::string(255, '7'));
}

TEST_F(strings_test, repeats_are_cut_to_the_buffer) {
    EXPECT_STREQ(text_repeat('*', 3), "***");
    EXPECT_EQ(std::string(text_repeat('-', 300)), std::string(255, '-'));
    EXPECT_STREQ(text_repeat('-', 0), "");
    EXPECT_STREQ(text_repeat('-', -5), "");
}

namespace {

int64_t g_now;
int g_reads;

// Advances one second at every third reading.
int64_t stepping_clock() {
    ++g_reads;
    // Starting at 1000, the third reading gives 1001 and the sixth 1002, the value expected after
    // a wait of 2.
    if (g_reads % 3 == 0) ++g_now;
    return g_now;
}

int64_t clock_set_back() {
    ++g_reads;
    // The second reading falls from 5000 to 1400, then the fourth and sixth add one each, giving
    // 1402.
    if (g_reads == 2) g_now -= 3600;
    else if (g_reads % 2 == 0) ++g_now;
    return g_now;
}

} // namespace

TEST_F(strings_test, the_wait_runs_on_the_calendar_clock_it_is_given) {
    g_now = 1000;
    g_reads = 0;
    util_set_calendar_clock(stepping_clock);
    util_wait_seconds(2);
    EXPECT_EQ(g_now, 1002);
    util_wait_seconds(0);
    EXPECT_EQ(g_now, 1002);
    // A clock set back an hour costs the wait no more than its own seconds.
    g_now = 5000;
    g_reads = 0;
    util_set_calendar_clock(clock_set_back);
    util_wait_seconds(2);
    EXPECT_EQ(g_now, 5000 - 3600 + 2);
    util_set_calendar_clock(nullptr);
}
