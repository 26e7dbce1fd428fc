/*
 * Checks how model lengths become text and how typed text becomes a length again. Formatting is
 * compared with fixed texts and, for huge values, with the C library's own output; parsing is
 * checked through its return value and through what it leaves in the output variable.
 */
#include "core/units.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "quilvar_test.h"

using units_test = quilvar_test;

TEST_F(units_test, lengths_print_with_the_precision_of_their_size) {
    struct row {
        double value;
        const char* text;
    };
    // 1234.5 and 1e15 + 0.5 are exact in binary, so they are true ties and round to the even
    // neighbour: "1234", not "1235".
    const row rows[] = {
        {2.0, "2"},           {-0.5, "-0.500"},      {12.345, "12.3"},      {0.0004, "0.000400"},
        {0, "0"},             {-3, "-3"},            {0.05, "0.0500"},      {0.25, "0.250"},
        {5.5, "5.50"},        {999.94, "999.9"},     {1234.5, "1234"},      {-1500.7, "-1501"},
        {1e-300, "0.000000"}, {-1e-300, "-0.000000"}, {0.001, "0.0010"},    {1e15 + 0.5, "1000000000000000"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(units_format(r.value), r.text) << r.value;
        // Label -1 puts nothing in front.
        EXPECT_STREQ(units_format_number(-1, r.value), r.text) << r.value;
    }
    // A label goes in front.
    EXPECT_EQ(std::string(units_format_number(7, 2.5)), std::string(msg_text(7)) + "2.50");
}

TEST_F(units_test, huge_values_are_cut_to_the_buffer) {
    // Whole numbers print in full ("%.0f" of the C library, 309 digits at most), cut at 255 characters.
    for (double v : {1e300, -1.7976931348623157e308, 1e255, 1e254, 1e253, 123456789e200}) {
        // The longest case needs 311 bytes: sign, 309 digits and terminator.
        char full[400];
        std::snprintf(full, sizeof full, "%.0f", v);
        EXPECT_EQ(std::string(units_format(v)), std::string(full).substr(0, 255)) << v;
    }
    EXPECT_EQ(std::string(units_format(1e300)).size(), 255u);
}

TEST_F(units_test, lengths_parse_as_one_number_in_model_units) {
    EXPECT_EQ(units_get(), 1);
    char text[] = "  3.5 m";
    double v = 0;
    EXPECT_EQ(units_parse(text, &v), 1);
    EXPECT_EQ(v, 3.5);
    char bad[] = "3.5m";
    // A marker value: a refused text must leave it alone.
    v = 9;
    EXPECT_EQ(units_parse(bad, &v), 0);
    EXPECT_EQ(v, 9);
    char plain[] = "-2";
    EXPECT_EQ(units_parse(plain, nullptr), 1);
}
