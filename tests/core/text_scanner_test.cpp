/*
 * Drives the text scanner through files written for each test, checking the values read, the line
 * count, the position and the alerts raised. The scanner is global state: a source is opened,
 * readers take characters from it in turn, and it is closed before the next case. scan_end_ok
 * decides whether running out of input gives end values or raises alert 5, which scan_guarded
 * catches and reports. Small scripts and tables drive the readers, and padding as long as the
 * scanner's buffer moves block ends across numbers and lines, where results must not change.
 */
#include "core/text_scanner.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/colour_models.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "quilvar_test.h"

namespace {

struct alert_seen {
    int n;
    std::vector<std::string> args; // each argument as text, reals with %g
};
std::vector<alert_seen> g_alerts;

// Installed as the observer of err_format. Text arguments are copied into strings, so the record
// does not depend on the caller's memory after the call; integers and reals are printed into t
// first.
void record_alert(int n, std::span<const msg_arg> args) {
    alert_seen a{n, {}};
    for (const msg_arg& m : args) {
        char t[64];
        if (m.type == msg_arg::kind::integer) std::snprintf(t, sizeof t, "%lld", static_cast<long long>(m.i));
        else if (m.type == msg_arg::kind::real) std::snprintf(t, sizeof t, "%g", m.d);
        a.args.push_back(m.type == msg_arg::kind::text ? std::string(m.s) : std::string(t));
    }
    g_alerts.push_back(a);
}

// Gives each test an empty alert list, the recording observer and a scanner that does not allow
// the end of input. These are globals, so a value left by one test would change the next; TearDown
// therefore closes the scanner and resets them even if the test stopped halfway.
class text_scanner_test : public quilvar_test {
protected:
    void SetUp() override {
        quilvar_test::SetUp();
        g_alerts.clear();
        err_observe_format(record_alert);
        scan_end_ok = 0;
    }
    void TearDown() override {
        scan_close();
        scan_end_ok = 0;
        err_observe_format(nullptr);
        quilvar_test::TearDown();
    }

    // Writes bytes to "in.txt" and opens it, allowing the end of input.
    static void open_text(const std::string& bytes) {
        write_file("in.txt", bytes);
        // This has to come before the opening, because opening an empty file already meets the end
        // of input and would raise alert 5.
        scan_end_ok = 1;
        // A failed ASSERT returns from this helper only, so the calling test goes on with whatever
        // source is open.
        ASSERT_EQ(scan_open("in.txt"), 1);
    }
};

std::string show_char(int c) {
    // The end is tested first; cast to char, -1 would look like an ordinary byte.
    if (c == -1) return "-1";
    if (c == '\r') return "\\r";
    if (c == '\n') return "\\n";
    return std::string(1, static_cast<char>(c));
}

// Runs one reader per letter of the script over the open source and gives what each returned, joined
// by '|': w word, u word up to ':', l line, i integer, r real ("p" when it had a point), b colour byte,
// c character, k skipped line end, n line counter, e whether the input has ended, x the line end the last
// character read was (0 for none), p push the last character back.
std::string run_script(const char* script) {
    std::string out;
    int last = -1;
    char buf[64];
    char num[64];
    for (const char* p = script; *p; ++p) {
        // The bar goes in front of each result but the first, so a script of three letters gives
        // three fields even when one is empty: "we" on a lone comment gives "|END".
        if (p != script) out += '|';
        switch (*p) {
        case 'w': {
            // scan_word returns nonzero for a quoted word; the "q:" mark keeps "x" in quotes apart
            // from a bare x.
            int q = scan_word(buf);
            out += (q ? "q:" : "") + std::string(buf);
            break;
        }
        case 'u': {
            int r = scan_word_until(buf, ':');
            out += buf + std::string(r ? "" : "<end>");
            break;
        }
        case 'l': {
            int q = scan_read_line(buf);
            out += (q ? "q:" : "") + std::string(buf);
            break;
        }
        case 'i': out += std::to_string(scan_int()); break;
        case 'r': {
            double v = scan_real();
            std::snprintf(num, sizeof num, "%.15g%s", v, scan_had_point ? "p" : "");
            out += num;
            break;
        }
        case 'b': out += std::to_string(scan_colour_byte()); break;
        // Only this letter sets last, so 'p' pushes back what the latest 'c' read. With no 'c'
        // before it, 'p' would push back -1.
        case 'c': out += show_char(last = scan_getc()); break;
        case 'k': out += show_char(scan_skip_line()); break;
        case 'n': out += "L" + std::to_string(scan_line); break;
        case 'e': out += scan_at_end ? "END" : "more"; break;
        case 'x': out += scan_last_line_end() ? show_char(scan_last_line_end()) : "0"; break;
        case 'p':
            scan_ungetc(last);
            out += "back";
            break;
        default: ADD_FAILURE() << "unknown script letter " << *p;
        }
    }
    return out;
}

struct script_case {
    const char* input;
    const char* script;
    const char* expected;
};

void run_cases(std::span<const script_case> cases) {
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.input);
        scan_end_ok = 1;
        write_file("in.txt", c.input);
        // A failed opening leaves the whole function, so the remaining cases are not run; the
        // trace names the input it stopped at.
        ASSERT_EQ(scan_open("in.txt"), 1);
        EXPECT_EQ(run_script(c.script), c.expected);
        scan_close();
    }
}

} // namespace

TEST_F(text_scanner_test, words_comments_quotes_and_lines) {
    const script_case cases[] = {
        {"# comment\n\"two words\" x", "wwn", "q:two words|x|L2"},
        {"\"abc\nx", "wnw", "q:abc|L2|x"},
        {"Bonjour\r\nx", "wncn", "Bonjour|L2|\\n|L2"},
        {"a\"b c\"d e", "www", "q:ab c|d|e"},
        {"  alpha # note \"x\n  beta#gamma", "wwn", "alpha|beta#gamma|L2"},
        {"\xff\x80z y", "wwe", "\xff\x80z|y|END"},
        {"#only a comment", "we", "|END"},
        {"key: value\nnext:", "uuuu", "key:|value|next:|<end>"},
        {"a\tb: c", "uw", "ab:|c"},
        {"  a \"b\" c\nnext", "lww", "q:  a b|c|next"},
        {"x\ty\r\nz", "lnw", "xy|L2|z"},
    };
    run_cases(cases);
}

TEST_F(text_scanner_test, every_line_end_counts_once_and_pairs_are_one_line_end) {
    const script_case cases[] = {
        {"a\rb\nc\r\nd\n\re", "wnwnwnwnwn", "a|L2|b|L3|c|L4|d|L5|e|L5"},
        {"\r\n\r\n", "kknk", "\\r|\\r|L3|-1"},
        {"\n\r\n\r", "kkn", "\\n|\\n|L3"},
        {"\r\r\n\n", "kkkn", "\\r|\\r|\\n|L4"},
        {"\n\n", "ccn", "\\n|\\n|L3"},
        {"\n\r\n", "cccn", "\\n|\\r|\\n|L3"},
        {"x\r\n\r\ny", "cknw", "x|\\r|L2|y"},
    };
    run_cases(cases);
}

TEST_F(text_scanner_test, the_last_line_end_read_is_known_until_the_next_character) {
    // The second half of a pair is not a line end of its own, so 'x' gives 0 after the LF of CR
    // LF. Pushing a character back also brings back the earlier state: in "\rz", z read and pushed
    // back gives the CR again, and reading z once more gives 0. A number leaves the line end after
    // it unread, so 'x' is still 0 after the 7.
    const script_case cases[] = {
        {"ab\r\ncd", "wxwx", "ab|\\r|cd|0"},
        {"ab cd", "wx", "ab|0"},
        {"\r\n\r", "cxcxcx", "\\r|\\r|\\n|0|\\r|\\r"},
        {"\n\nz", "ccxpxcx", "\\n|\\n|\\n|back|\\n|\\n|\\n"},
        {"\rz", "ccpxcx", "\\r|z|back|\\r|z|0"},
        {"7\n", "ixcx", "7|0|\\n|\\n"},
        {"", "x", "0"},
    };
    run_cases(cases);
}

TEST_F(text_scanner_test, pushing_a_character_back_undoes_its_line_end) {
    open_text("\r\n\r\r");
    EXPECT_EQ(scan_getc(), '\r');
    EXPECT_EQ(scan_line, 2);
    scan_ungetc('\r');
    EXPECT_EQ(scan_line, 1);
    EXPECT_EQ(scan_getc(), '\r');
    EXPECT_EQ(scan_getc(), '\n'); // the partner: still line 2
    EXPECT_EQ(scan_line, 2);
    // The LF was only the partner of the CR, so pushing it back takes no line away, and reading it
    // again adds none.
    scan_ungetc('\n');
    EXPECT_EQ(scan_line, 2);
    EXPECT_EQ(scan_getc(), '\n');
    EXPECT_EQ(scan_line, 2);
    EXPECT_EQ(scan_getc(), '\r');
    // After the pair, this is the second CR in a row; each counts by itself, from 2 to 3 and then
    // to 4. Pushing one back gives 3.
    EXPECT_EQ(scan_getc(), '\r');
    EXPECT_EQ(scan_line, 4);
    scan_ungetc('\r');
    EXPECT_EQ(scan_line, 3);
    scan_ungetc(-1); // ignored
    EXPECT_EQ(scan_getc(), '\r');
    EXPECT_EQ(scan_line, 4);
}

TEST_F(text_scanner_test, numbers_are_lenient) {
    // scan_int stops at a + and leaves it unread, while scan_real passes over it. Nine fraction
    // digits are kept, so 1.2345678912345 reads as 1.234567891. For a colour byte the point
    // decides the scale: 1 stays 1, but 1.0 becomes 255 and .999 becomes 254, the whole part of
    // 254.745. Above 1 the value is taken as it is, so 2.5 gives 2 and 300 is held at 255.
    const script_case cases[] = {
        {"12abc", "iw", "12|abc"},
        {"-12x", "ic", "-12|x"},
        {"+5", "ic", "0|+"},
        {"# c\n7", "i", "7"},
        {"- 5", "ii", "0|5"},
        {"-.5", "r", "-0.5p"},
        {"1e3", "r", "1000"},
        {"+", "re", "0|END"},
        {"3.", "r", "3p"},
        {"1,5", "rr", "1|5"},
        {"2.5e2", "r", "250p"},
        {"x=3.25e-1;", "rc", "0.325p|;"},
        {"1.2345678912345", "r", "1.234567891p"},
        {"-a", "rc", "-0|a"},
        {"12abc", "rw", "12|abc"},
        {"a#1\n2", "r", "1"},
        {"1 1.0 .999 0.5 2.5 1.5 300 1. -5", "bbbbbbbbb", "1|255|254|127|2|1|255|255|-4"},
    };
    run_cases(cases);
}

TEST_F(text_scanner_test, numbers_too_long_for_their_type_give_defined_results) {
    // Digits beyond the range are still consumed: the forty nines give the largest integer, and
    // the next read finds the 3, not leftover digits.
    const std::string forty_digits(40, '9');
    const std::string one_and_39_zeros = "1" + std::string(39, '0');
    // The order matches the script: five integers, five reals, then two colour bytes. The reals go
    // from 12345678901.5 through 1e39 to both infinities and 0.
    const std::string input = forty_digits + " 3 -99999999999 2147483647 -2147483648 12345678901.5 " +
                              one_and_39_zeros + " 1e999999999 -1e999999999 1e-999999999 1e300 -1e300";
    const script_case cases[] = {
        {input.c_str(), "iiiiirrrrrbb",
         "2147483647|3|-2147483648|2147483647|-2147483648|12345678901.5p|1e+39|inf|-inf|0|255|-2147483648"},
    };
    run_cases(cases);
}

namespace {
// What the readers give for awkward numbers, pinned bit for bit: stored files and the lenient syntax rely
// on the scanner's own arithmetic (doubles built digit by digit, nine fraction digits, the exponent applied
// step by step), which a correctly rounded parser would not reproduce.
struct real_case {
    const char* text;
    double value;
    int had_point;
    int next; // the character left after the number; -1 at the end
};
constexpr double inf = std::numeric_limits<double>::infinity();
// The values are written in hexadecimal so that the last bit is fixed too. 0.1234567890123 and
// 0.123456789 have the same bits, since digits after the ninth fraction digit do not count. A lone
// "e5" reads as 5, because the e is passed over, but after a minus the same e5 is an exponent
// applied to zero. A number takes one exponent: "1e-5e3" leaves the second e unread.
const real_case awkward_reals[] = {
    {"123456789012345678901234567890", 0x1.8ee90ff6c373dp+96, 0, -1},
    {"9007199254740993", 0x1p+53, 0, -1},
    {"9007199254740993.5", 0x1p+53, 1, -1},
    {"18446744073709551617", 0x1p+64, 0, -1},
    {"99999999999999999999.999999999999", 0x1.5af1d78b58c41p+66, 1, -1},
    {"000000000000000000000123.5", 0x1.eep+6, 1, -1},
    {"0.000000000000000000001", 0x0p+0, 1, -1},
    {"0.1234567890123", 0x1.f9add3739635fp-4, 1, -1},
    {"0.999999999999", 0x1.fffffff768fa1p-1, 1, -1},
    {"3.14159265358979323846", 0x1.921fb542fe938p+1, 1, -1},
    {"999999999.999999999", 0x1.dcd65p+29, 1, -1},
    {"4294967296.25", 0x1.000000004p+32, 1, -1},
    {"-2147483649.75", -0x1.000000038p+31, 1, -1},
    {"-0.000001", -0x1.0c6f7a0b5ed8dp-20, 1, -1},
    {"-123.456e-3", -0x1.f9acffa7eb6cp-4, 1, -1},
    {"123456789e-30", 0x1.2a800d15b2ffp-73, 0, -1},
    {"12345678901234567890e-10", 0x1.26580b487e6bbp+30, 0, -1},
    {".5e-3", 0x1.0624dd2f1a9fdp-11, 1, -1},
    {"1e308", 0x1.1ccf385ebc89fp+1023, 0, -1},
    {"1.7976931348623157e308", 0x1.fffffffbe12ccp+1023, 1, -1},
    {"1e309", inf, 0, -1},
    {"-1e309", -inf, 0, -1},
    {"1e99999", inf, 0, -1},
    {"1e2147483648", inf, 0, -1},
    {"2.2250738585072014e-308", 0x0.ffffffff05633p-1022, 1, -1},
    {"1e-320", 0x0.00000000007e8p-1022, 0, -1},
    {"4.9e-324", 0x0.0000000000001p-1022, 1, -1},
    {"1e-400", 0x0p+0, 0, -1},
    {"0e999999999", 0x0p+0, 0, -1},
    {"1.5e00000000000000000003", 0x1.77p+10, 1, -1},
    {"7e+2", 0x1.5ep+9, 0, -1},
    {"0.5E-0", 0x1p-1, 1, -1},
    {"1E3", 0x1.f4p+9, 0, -1},
    {"1.e5", 0x1.86ap+16, 1, -1},
    {"-0", -0x0p+0, 0, -1},
    {"-", -0x0p+0, 0, -1},
    {".", 0x0p+0, 1, -1},
    {"-.", -0x0p+0, 1, -1},
    {"1e", 0x1p+0, 0, -1},
    {"1e+", 0x1p+0, 0, -1},
    {"1e-", 0x1p+0, 0, -1},
    {"e5", 0x1.4p+2, 0, -1},
    {"-e5", -0x0p+0, 0, -1},
    {".e5", 0x0p+0, 1, -1},
    {"+1.5", 0x1.8p+0, 1, -1},
    {"--5", -0x0p+0, 0, '-'},
    {"1e5.5", 0x1.86ap+16, 0, '.'},
    {"1.2.3", 0x1.3333333333333p+0, 1, '.'},
    {"1e-5e3", 0x1.4f8b588e368f3p-17, 0, 'e'},
    {"0x1A", 0x0p+0, 0, 'x'},
    // Around eight digits, the reader's step.
    {"12345678", 0x1.78c29cp+23, 0, -1},
    {"123456789", 0x1.d6f3454p+26, 0, -1},
    {"12345678.12345678", 0x1.78c29c3f35ba2p+23, 1, -1},
    {"0.12345678", 0x1.f9add1091c895p-4, 1, -1},
    {"0.123456789", 0x1.f9add3739635fp-4, 1, -1},
    {"87654321.5", 0x1.4e5fec6p+26, 1, -1},
    {"1234567890123456", 0x1.18b54f22aebp+50, 0, -1},
    {"9007199254740991.75", 0x1p+53, 1, -1},
    {"00000000.00000001", 0x1.5798ee2308c3ap-27, 1, -1},
    {"-99999999.99999999", -0x1.7d783ffffffffp+26, 1, -1},
};

struct int_case {
    const char* text;
    int32_t value;
    int next;
};
// Results stop at the limits of 32 bits instead of wrapping: 2147483648 gives 2147483647. Leading
// zeros do not use up digits, so a long run of them before 42 still gives 42. There is no exponent
// here, so "12e3" gives 12 and leaves the e.
const int_case awkward_ints[] = {
    {"2147483647", 2147483647, -1},
    {"2147483648", 2147483647, -1},
    {"4294967296", 2147483647, -1},
    {"99999999999999999999999", 2147483647, -1},
    {"-2147483648", INT32_MIN, -1},
    {"-2147483649", INT32_MIN, -1},
    {"-99999999999999999999", INT32_MIN, -1},
    {"00000000000000000000000042", 42, -1},
    {"0000", 0, -1},
    {"-0", 0, -1},
    {"-", 0, -1},
    {"--5", 0, '-'},
    {"-x", 0, 'x'},
    {"12e3", 12, 'e'},
    {"12345678", 12345678, -1},
    {"123456789", 123456789, -1},
    {"-87654321", -87654321, -1},
    {"000000002147483648", 2147483647, -1},
};

std::string show_real(double v) {
    char t[64];
    // %a prints the exact binary value and the sign of zero, so comparing these texts tells -0
    // from 0, which == on doubles would not.
    std::snprintf(t, sizeof t, "%a", v);
    return t;
}

// One number read from the open source, with what the reader leaves behind.
struct number_read {
    std::string value; // hexadecimal, so that every bit shows
    int had_point;
    int next;
    int64_t tell;
    int32_t line;
};

number_read read_one(bool real) {
    number_read r{};
    // scan_had_point, the position and the line are taken before scan_getc below, because that
    // call moves the position and may count a line end. For an integer had_point is set to 0
    // instead of reading the flag.
    r.value = real ? show_real(scan_real()) : std::to_string(scan_int());
    r.had_point = real ? scan_had_point : 0;
    r.tell = scan_tell();
    r.line = scan_line;
    r.next = scan_getc();
    return r;
}

// Blanks and line ends of exactly n bytes, with the lines they hold.
std::string blank_lines(size_t n, int32_t& lines) {
    // Built once, at full buffer length, and then cut for each call, since the refill test asks
    // for a great many of them; n must not be above scan_buffer_size.
    static const std::string all = [] {
        std::string pad;
        for (int32_t i = 0; i < scan_buffer_size; ++i) pad += i % 5 == 4 ? '\n' : i % 5 == 2 ? '\t' : ' ';
        return pad;
    }();
    std::string pad = all.substr(0, n);
    lines = 1 + static_cast<int32_t>(std::count(pad.begin(), pad.end(), '\n'));
    return pad;
}

} // namespace

TEST_F(text_scanner_test, awkward_numbers_read_as_they_always_have) {
    for (const real_case& c : awkward_reals) {
        SCOPED_TRACE(c.text);
        open_text(c.text);
        number_read r = read_one(true);
        // Compared as hexadecimal text, so a result that is off by one bit fails and shows its
        // bits.
        EXPECT_EQ(r.value, show_real(c.value));
        EXPECT_EQ(r.had_point, c.had_point);
        EXPECT_EQ(r.next, c.next);
        scan_close();
    }
    for (const int_case& c : awkward_ints) {
        SCOPED_TRACE(c.text);
        open_text(c.text);
        number_read r = read_one(false);
        EXPECT_EQ(r.value, std::to_string(c.value));
        EXPECT_EQ(r.next, c.next);
        scan_close();
    }
}

// Every number read the same wherever a block of the file ends inside it or just around it, with whole
// blocks and with reads that bring half of what was asked.
TEST_F(text_scanner_test, numbers_cut_by_a_refill_read_the_same) {
    auto check = [](const char* text, bool real, const std::string& value, int had_point, int next) {
        const size_t len = std::strlen(text);
        // Room after the number, so that the reader may look eight bytes ahead.
        const std::string tail = " z        ";
        open_text(text + tail);
        // The unpadded read gives the reference: its position is how many bytes the number takes,
        // to which the length of the padding is added in the padded reads.
        const number_read whole = read_one(real);
        EXPECT_EQ(whole.value, value) << text;
        const int64_t used = whole.tell; // up to the character that ended the number
        scan_close();
        for (bool short_reads : {false, true}) {
            // The padding is k bytes short of a block, so the block ends after k bytes of the
            // text. With k at 0 the number starts exactly on a new block; at len the blank after
            // it does; at len + 1 that blank is the last byte of the first block.
            for (size_t k = 0; k <= len + 1; ++k) {
                SCOPED_TRACE(::testing::Message() << text << " cut " << k << (short_reads ? " short" : ""));
                int32_t lines = 0;
                const std::string pad = blank_lines(scan_buffer_size - k, lines);
                open_text(pad + text + tail);
                // Set after open_text, so writing and opening the file run without the fault, and
                // cleared before the next file is written.
                if (short_reads) fio_fail(fio_op::read, 0, 1000);
                number_read r = read_one(real);
                fio_clear_faults();
                EXPECT_EQ(r.value, value);
                EXPECT_EQ(r.had_point, had_point);
                // A number that ended its text now meets the blank of the tail, so an expected end
                // becomes a blank here.
                EXPECT_EQ(r.next, next == -1 ? ' ' : next);
                EXPECT_EQ(r.tell, static_cast<int64_t>(pad.size()) + used);
                EXPECT_EQ(r.line, lines);
                scan_close();
                // One broken cut would fail at many others too, so the loops stop at the first.
                // HasFailure covers the whole test: after one failure, later calls of check also
                // stop after their first cut.
                if (::testing::Test::HasFailure()) return;
            }
        }
    };
    for (const real_case& c : awkward_reals) check(c.text, true, show_real(c.value), c.had_point, c.next);
    for (const int_case& c : awkward_ints) check(c.text, false, std::to_string(c.value), 0, c.next);
}

// A CR LF pair that a block end splits is still one line end, before a number and within a skipped line.
TEST_F(text_scanner_test, a_line_pair_cut_by_a_refill_counts_once) {
    // One byte short of a block, so the CR is the last byte of the first block and the LF the
    // first of the next.
    const std::string before(scan_buffer_size - 1, ' ');
    open_text(before + "\r\n7\r\n");
    EXPECT_EQ(scan_int(), 7);
    EXPECT_EQ(scan_line, 2);
    // The skip takes the CR and its LF together and returns the first of them; the count goes from
    // 2 to 3, not to 4.
    EXPECT_EQ(scan_skip_line(), '\r');
    EXPECT_EQ(scan_line, 3);
    scan_close();

    // The x replaces one blank, so the CR again ends the first block.
    open_text("x" + before.substr(1) + "\r\n" + "2.5");
    EXPECT_EQ(scan_skip_line(), '\r');
    EXPECT_EQ(scan_line, 2);
    // The CR stands at scan_buffer_size - 1 and the LF right after it, so the skip has taken both.
    EXPECT_EQ(scan_tell(), scan_buffer_size + 1);
    EXPECT_EQ(scan_real(), 2.5);
    EXPECT_EQ(scan_line, 2);
}

TEST_F(text_scanner_test, colours_and_vectors_take_three_values) {
    open_text("0.5 1.0 -3\n1 -2.5 3e1");
    rgb_triple c{9, 9, 9};
    // The starting 9s cannot pass for results. A point scales by 255, so 0.5 gives 127, and
    // scan_rgb holds the -3 at 0, although scan_colour_byte lets a negative number through.
    scan_rgb(c);
    EXPECT_EQ(c.red, 127);
    EXPECT_EQ(c.green, 255);
    EXPECT_EQ(c.blue, 0);
    vec3 v{};
    // The line end between the two triples counts as a blank, and a vector part may have an
    // exponent: 3e1 is 30.
    scan_vec3(v);
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, -2.5);
    EXPECT_EQ(v.z, 30.0);
}

TEST_F(text_scanner_test, a_clamped_real_says_so_with_alert_27) {
    open_text("12\n-3\n5");
    EXPECT_EQ(scan_real_clamped(0, 10), 10.0);
    EXPECT_EQ(scan_real_clamped(0, 10), 0.0);
    EXPECT_EQ(scan_real_clamped(0, 10), 5.0);
    // Two of the three values were out of range. The arguments are the limit put in place of the
    // value and the line it was read on; the 5 passes without an alert.
    ASSERT_EQ(g_alerts.size(), 2u);
    EXPECT_EQ(g_alerts[0].n, 27);
    EXPECT_EQ(g_alerts[0].args, (std::vector<std::string>{"10", "1"}));
    EXPECT_EQ(g_alerts[1].args, (std::vector<std::string>{"0", "2"}));
}

TEST_F(text_scanner_test, skips_stop_where_they_should) {
    struct skip_case {
        const char* input;
        const char* text; // for scan_skip_past; null for scan_skip_to_char(';')
        int found;
        const char* rest;
    };
    // In "aaab!" the search for "aab" meets a third a after two matches and must still hold two of
    // them; starting over from nothing there would miss the match. "OOBJET :" checks the same with
    // one letter. In "ab # x;" the semicolon is inside a comment, so the one on the next line is
    // found and "c" is left.
    const skip_case cases[] = {
        {"xx OBJET : 3", "OBJET :", 1, " 3"},
        {"OOBJET : 3", "OBJET :", 1, " 3"},
        {"abcabd!", "abd", 1, "!"},
        {"aaab!", "aab", 1, "!"},
        {"OBJE", "OBJET", 0, ""},
        {"ab # x;\n;c", nullptr, 1, "c"},
        {"ab\nc", nullptr, 0, ""},
    };
    for (const skip_case& c : cases) {
        SCOPED_TRACE(c.input);
        open_text(c.input);
        EXPECT_EQ(c.text ? scan_skip_past(c.text) : scan_skip_to_char(';'), c.found);
        char rest[32];
        // 31 characters at the most, which leaves room for the null in the 32 bytes.
        scan_read_raw_line(rest, 31);
        EXPECT_STREQ(rest, c.rest);
        scan_close();
    }
    open_text("ab#c");
    // The character looked for wins over its meaning as a comment sign; otherwise the # would hide
    // the rest of the line.
    EXPECT_EQ(scan_skip_to_char('#'), 1);
    EXPECT_EQ(scan_getc(), 'c');
    scan_close();

    open_text(" \t x  \ny");
    // The skip returns the character it stops at but leaves it unread, as the scan_getc after it
    // shows. In the same way the line end is seen and not taken, so the line is still 1.
    EXPECT_EQ(scan_skip_space_in_line(), 'x');
    EXPECT_EQ(scan_getc(), 'x');
    EXPECT_EQ(scan_skip_space_in_line(), '\n');
    EXPECT_EQ(scan_line, 1);
    EXPECT_EQ(scan_skip_space(), 'y');
    EXPECT_EQ(scan_line, 2);
    EXPECT_EQ(scan_peek_nonblank(), 'y');
    // This call takes the y, unlike the peek before it, so the next peek finds the end.
    EXPECT_EQ(scan_next_nonblank_alt(), 'y');
    EXPECT_EQ(scan_peek_nonblank(), -1);
}

TEST_F(text_scanner_test, readers_never_write_past_their_buffer) {
    struct bound_case {
        char reader; // w word, u word up to ':', l line, r raw line of 10
        size_t capacity;
        const char* input;
        const char* stored;
        int result;
        const char* next_word;
    };
    // What does not fit is still read, so the next word starts where it would after a large
    // buffer. "abcdefg" in four bytes stores "abc", and then "hij" follows. The raw reader goes by
    // its limit of ten characters, not by the capacity: with four bytes it stores three, and the
    // next word still starts at k.
    const bound_case cases[] = {
        {'w', 4, "abcdefg hij", "abc", 0, "hij"},
        {'w', 4, "\"a b c d\" z", "a b", 1, "z"},
        {'w', 1, "abc z", "", 0, "z"},
        {'w', 0, "abc z", nullptr, 0, "z"},
        {'u', 4, "window: 3", "win", 1, "3"},
        {'l', 4, "abcdef\nxyz", "abc", 0, "xyz"},
        {'r', 4, "abcdefghijklmnop", "abc", 1, "klmnop"},
        {'r', 11, "abcdefghijklmnopqrstuvwxy", "abcdefghij", 1, "klmnopqrstuvwxy"},
    };
    for (const bound_case& c : cases) {
        SCOPED_TRACE(c.input);
        open_text(c.input);
        // Exactly as large as told, so that the sanitiser sees a write past it.
        std::unique_ptr<char[]> buf(new char[c.capacity ? c.capacity : 1]);
        // For capacity 0 one byte is allocated, but the span is empty, so the reader is told there
        // is no room even for a null.
        std::span<char> dest(buf.get(), c.capacity);
        int r = c.reader == 'w'   ? scan_word(dest)
                : c.reader == 'u' ? scan_word_until(dest, ':')
                : c.reader == 'l' ? scan_read_line(dest)
                                  : scan_read_raw_line(dest, 10);
        EXPECT_EQ(r, c.result);
        // With no room nothing is stored, so there is no text to compare.
        if (c.stored) {
            EXPECT_STREQ(buf.get(), c.stored);
        }
        char next[32];
        scan_word(next);
        EXPECT_STREQ(next, c.next_word);
        scan_close();
    }
}

TEST_F(text_scanner_test, the_end_of_input_gives_end_values_when_allowed) {
    struct end_case {
        const char* name;
        std::string (*read)();
        const char* end_value;
    };
    // Static, so that the lambdas can use it without a capture; with one they would not convert to
    // the plain function pointer in end_case.
    static char buf[16];
    // The readers that fill a buffer add its text to their result, so "0" also requires that the
    // buffer was left empty.
    const end_case cases[] = {
        {"getc", [] { return std::to_string(scan_getc()); }, "-1"},
        {"skip_line", [] { return std::to_string(scan_skip_line()); }, "-1"},
        {"skip_space", [] { return std::to_string(scan_skip_space()); }, "-1"},
        {"peek_nonblank", [] { return std::to_string(scan_peek_nonblank()); }, "-1"},
        {"skip_to_char", [] { return std::to_string(scan_skip_to_char(';')); }, "0"},
        {"skip_past", [] { return std::to_string(scan_skip_past("abc")); }, "0"},
        {"word", [] { return std::to_string(scan_word(buf)) + buf; }, "0"},
        {"word_until", [] { return std::to_string(scan_word_until(buf, ':')) + buf; }, "0"},
        {"read_line", [] { return std::to_string(scan_read_line(buf)) + buf; }, "0"},
        {"raw_line", [] { return std::to_string(scan_read_raw_line(buf, 10)) + buf; }, "0"},
        {"int", [] { return std::to_string(scan_int()); }, "0"},
        {"real", [] { return std::to_string(scan_real()); }, "0.000000"},
        {"colour_byte", [] { return std::to_string(scan_colour_byte()); }, "0"},
    };
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Allowed: the end value, the end marked, no alert.
        open_text("x");
        // Taking the only character first puts the reader under test right at the end.
        EXPECT_EQ(scan_getc(), 'x');
        EXPECT_EQ(c.read(), c.end_value);
        EXPECT_EQ(scan_at_end, 1);
        EXPECT_EQ(c.read(), c.end_value); // and at once from then on
        scan_close();
        EXPECT_TRUE(g_alerts.empty());

        // Not allowed: alert 5 naming the source, once, and the reader abandoned.
        write_file("in.txt", "x");
        // open_text had allowed the end, so it is forbidden again before the same reader runs a
        // second time.
        scan_end_ok = 0;
        int alert = 0;
        bool finished = false;
        // The guard returns false and puts the alert number in alert. finished stays false because
        // the failing reader leaves the lambda and does not return an end value.
        EXPECT_FALSE(scan_guarded(
            [&] {
                ASSERT_EQ(scan_open("in.txt"), 1);
                scan_getc();
                c.read();
                finished = true;
            },
            &alert));
        EXPECT_FALSE(finished);
        EXPECT_EQ(alert, 5);
        ASSERT_EQ(g_alerts.size(), 1u);
        EXPECT_EQ(g_alerts[0].n, 5);
        EXPECT_EQ(g_alerts[0].args, std::vector<std::string>{"in.txt"});
        // The lambda never closes the source; the guard does so on the way out.
        EXPECT_EQ(g_scanner.fd, -1);
        // The next case begins by expecting no alerts, so this one's must go.
        g_alerts.clear();
    }
}

TEST_F(text_scanner_test, the_line_pair_look_ahead_never_counts_as_the_end) {
    // The file ends in a lone CR, so looking for its partner meets the end of input.
    write_file("in.txt", "x\r");
    int alert = 0;
    EXPECT_FALSE(scan_guarded(
        [&] {
            ASSERT_EQ(scan_open("in.txt"), 1);
            EXPECT_EQ(scan_getc(), 'x');
            // The look ahead finds no LF, yet it neither marks the end nor raises an alert, even
            // though the end is not allowed. Alert 5 comes from the scan_getc that really asks for
            // another character.
            EXPECT_EQ(scan_skip_line(), '\r');
            EXPECT_EQ(scan_at_end, 0);
            EXPECT_EQ(scan_end_ok, 0);
            EXPECT_TRUE(g_alerts.empty());
            scan_getc();
        },
        &alert));
    EXPECT_EQ(alert, 5);
}

TEST_F(text_scanner_test, a_guarded_reader_fails_cleanly) {
    write_file("in.txt", "12 ");
    // Taken before the opening, so the equal count below shows that both the scanner's buffer and
    // the reader's own block were given back.
    const int64_t live = mem_live_bytes();
    int alert = 0;
    // The reader holds a block of its own when the input runs out under it.
    EXPECT_FALSE(scan_guarded(
        [&] {
            ASSERT_EQ(scan_open("in.txt"), 1);
            // The failing scan_int leaves this scope early, and the unique_ptr then returns the
            // block through mem_free. A plain pointer would leave it allocated.
            std::unique_ptr<void, void (*)(void*)> block(mem_alloc(1000), mem_free);
            EXPECT_EQ(scan_int(), 12);
            scan_int();
        },
        &alert));
    EXPECT_EQ(alert, 5);
    EXPECT_EQ(g_scanner.fd, -1);
    EXPECT_EQ(g_scanner.buffer, nullptr);
    EXPECT_EQ(mem_live_bytes(), live);
    EXPECT_EQ(read_guard_depth, 0);

    // A reader's own failure, with scan_end_ok set meanwhile: put back as it was.
    EXPECT_FALSE(scan_guarded(
        [&] {
            ASSERT_EQ(scan_open("in.txt"), 1);
            // Changed inside the guard on purpose: it must be back at its earlier 0 afterwards, or
            // the next source would accept an early end.
            scan_end_ok = 1;
            err_format(64, "in.txt");
            // The number given here is the one the guard hands out through alert.
            read_fail(64);
        },
        &alert));
    EXPECT_EQ(alert, 64);
    EXPECT_EQ(scan_end_ok, 0);

    // A completed read is closed too.
    EXPECT_TRUE(scan_guarded([&] {
        ASSERT_EQ(scan_open("in.txt"), 1);
        EXPECT_EQ(scan_int(), 12);
    }));
    EXPECT_EQ(g_scanner.fd, -1);

    // The program's end passes through the guard, which still closes the scanner.
    EXPECT_PROGRAM_END(-1, scan_guarded([&] {
        ASSERT_EQ(scan_open("in.txt"), 1);
        err_fatal("impossible\n");
    }));
    EXPECT_EQ(g_scanner.fd, -1);
    EXPECT_EQ(read_guard_depth, 0);
}

TEST_F(text_scanner_test, outside_a_guard_the_end_of_input_ends_the_program) {
    write_file("empty.txt", "");
    // With the end forbidden, an empty file already fails while it is being opened, before
    // anything is read from it.
    EXPECT_PROGRAM_END(-1, scan_open("empty.txt"));
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0].n, 5);
    EXPECT_TRUE(exists(path("-ERRORS.QVL")));
    scan_close();

    write_file("in.txt", "x");
    ASSERT_EQ(scan_open("in.txt"), 1);
    // Takes the only character, so the next read is the one that runs out of input and ends the
    // program.
    scan_getc();
    EXPECT_PROGRAM_END(-1, scan_getc());
}

TEST_F(text_scanner_test, an_empty_file_opens_when_the_end_is_allowed) {
    write_file("empty.txt", "");
    scan_end_ok = 1;
    EXPECT_EQ(scan_open("empty.txt"), 1);
    // The end is marked by the opening itself, before the first read; closing clears the mark.
    EXPECT_EQ(scan_at_end, 1);
    EXPECT_EQ(scan_getc(), -1);
    scan_close();
    EXPECT_EQ(scan_at_end, 0);

    scan_end_ok = 0;
    int alert = 0;
    EXPECT_FALSE(scan_guarded([] { scan_open("empty.txt"); }, &alert));
    EXPECT_EQ(alert, 5);
}

TEST_F(text_scanner_test, opening_fails_without_touching_the_open_source) {
    write_file("in.txt", "first second");
    make_folder("folder");
    ASSERT_EQ(scan_open("in.txt"), 1);
    char word[16];
    scan_word(word);
    // Remembered so that the failed openings can be shown to keep this source, and later to show
    // that it was closed.
    const int fd = g_scanner.fd;
    EXPECT_EQ(scan_open("missing.txt"), 0);
    fio_fail(fio_op::open);
    EXPECT_EQ(scan_open("in.txt"), 0);
    EXPECT_EQ(g_scanner.fd, fd);
    // "second" runs up to the end of the file, so reading it meets the end of input, which has to
    // be allowed.
    scan_end_ok = 1;
    scan_word(word);
    EXPECT_STREQ(word, "second");

    // A new source replaces one left open, whose descriptor is given back.
    write_file("other.txt", "third");
    ASSERT_EQ(scan_open("other.txt"), 1);
    // fcntl fails on a closed descriptor. open hands out the lowest free number, so this also
    // needs the new source to be opened before the old one is closed; otherwise the new one could
    // hold the same number and the call would succeed.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(scan_line, 1);
    scan_word(word);
    EXPECT_STREQ(word, "third");
    scan_close();

    // A folder opens but cannot be read: not a source.
    scan_end_ok = 0;
    // The end of input is not allowed here, yet the failed read gives 0 and no alert, so a folder
    // is not taken for an empty file.
    EXPECT_EQ(scan_open_file("folder"), 0);
    EXPECT_EQ(g_scanner.fd, -1);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(text_scanner_test, blocks_and_short_reads_are_seamless) {
    // 10000 words of 7 bytes: the blocks end in the middle of words.
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        char w[8];
        // Each tenth word ends in a line end, so 10000 words hold 1000 of them and the count
        // finishes at 1001.
        std::snprintf(w, sizeof w, "w%05d%c", i, i % 10 == 9 ? '\n' : ' ');
        text += w;
    }
    for (bool faults : {false, true}) {
        SCOPED_TRACE(faults);
        open_text(text);
        if (faults) fio_fail(fio_op::read, 0, 1000); // every read transfers half of what it was asked
        char word[16], expected[16];
        int i = 0;
        // scan_word returns 0 for an unquoted word, so its result alone would stop the loop at
        // once. The loop ends on a word that is both unquoted and empty.
        while (scan_word(word) || word[0]) {
            std::snprintf(expected, sizeof expected, "w%05d", i);
            ASSERT_STREQ(word, expected);
            ++i;
            // A word takes the blank or line end after it, so the position is a multiple of 7
            // whatever block it lies in.
            ASSERT_EQ(scan_tell(), 7 * i);
        }
        EXPECT_EQ(i, 10000);
        EXPECT_EQ(scan_line, 1001);
        fio_clear_faults();
        scan_close();
    }
}

TEST_F(text_scanner_test, rewinding_starts_the_source_again) {
    open_text("one\ntwo");
    char word[16];
    scan_word(word);
    // "two" has no line end after it, so reading it reaches the end, which the rewind must then
    // clear along with the line count and the position.
    scan_word(word);
    EXPECT_EQ(scan_at_end, 1);
    scan_rewind();
    EXPECT_EQ(scan_line, 1);
    EXPECT_EQ(scan_at_end, 0);
    EXPECT_EQ(scan_tell(), 0);
    scan_word(word);
    EXPECT_STREQ(word, "one");

    int alert = 0;
    // A source that cannot be moved back to its start fails the reader with alert 5, the same
    // number as running out of input.
    fio_fail(fio_op::seek);
    EXPECT_FALSE(scan_guarded(scan_rewind, &alert));
    EXPECT_EQ(alert, 5);
}

namespace {

// A line copied one character at a time through scan_getc: the rule scan_copy_line must keep.
int copy_line_by_getc(std::span<char> buf) {
    // One place is kept for the null. An empty span and a span of one both give 0, so from here on
    // only the null needs its own check for an empty span.
    const size_t cap = buf.empty() ? 0 : buf.size() - 1;
    size_t n = 0;
    bool any = false, too_long = false;
    for (;;) {
        int c = scan_getc();
        if (c == -1) {
            // -1 means that nothing at all was left. A last line without a line end has set any,
            // so it is returned as an ordinary line, and the call after it gives -1.
            if (!any) {
                if (!buf.empty()) buf[0] = 0;
                return -1;
            }
            break;
        }
        any = true;
        if (c == '\r' || c == '\n') {
            // Takes the other half of a pair, so that CR LF does not give an empty line after this
            // one.
            scan_eat_line_pair(c);
            break;
        }
        if (n < cap)
            buf[n++] = static_cast<char>(c);
        else
            too_long = true;
    }
    if (!buf.empty()) buf[n] = 0;
    // A line that was too long is read to its end all the same; -2 says that its stored text was
    // cut.
    return too_long ? -2 : static_cast<int>(n);
}

// Reads the open source to its end a line at a time, peeking at the character after every second line
// (read and pushed back), and tells each result, what was stored, the line count, the position and the
// last line end.
std::string copy_transcript(int (*copy)(std::span<char>), size_t capacity) {
    std::unique_ptr<char[]> buf(new char[capacity ? capacity : 1]);
    std::string out;
    // The bound only stops a copy that would never report the end.
    for (int k = 0; k < 100000; ++k) {
        const int r = copy(std::span<char>(buf.get(), capacity));
        // The stored length comes from the result and not from a search for a null, so a null
        // inside a line is shown too. After -2 the buffer is full except for its terminator. With
        // capacity 0 the subtraction wraps, but the value is not used then.
        const size_t stored = r >= 0 ? static_cast<size_t>(r) : r == -2 ? capacity - 1 : 0;
        out += std::to_string(r) + "[" + (capacity ? std::string(buf.get(), stored) : "") + "]L" +
               std::to_string(scan_line) + "@" + std::to_string(scan_tell()) + "x" + show_char(scan_last_line_end()) +
               " ";
        if (r == -1) break;
        if (k % 2) {
            const int c = scan_getc();
            // At the end c is -1, and pushing that back is ignored.
            scan_ungetc(c);
            out += "peek " + show_char(c) + " L" + std::to_string(scan_line) + " ";
        }
    }
    return out + (scan_at_end ? "END" : "more");
}

} // namespace

// Whole lines are copied a run at a time and read exactly as one character at a time: the same results,
// texts, line counts and positions, line-end pairs (split by a block end too), push-backs and ends.
TEST_F(text_scanner_test, a_line_copied_whole_reads_as_one_copied_by_character) {
    const std::string inputs[] = {
        "abc\ndef\n",
        "a\r\nb\n\rc\r\rd\n\ne",
        "\n\n\r\n\r",
        "",
        "no line end",
        "x\r",
        "  8\n3DFACE\n 10\n0.500000\r\n",
        "a line longer than the buffer is\nread to its end\r\nok",
        std::string("a nul \0 inside\nand after", 24),
        "tab\tand  blanks \r\n\n",
    };
    // No room at all, room for the null alone, four characters, and enough for each line of the
    // inputs themselves; the long line put in front of them is cut even at 64.
    for (size_t capacity : {size_t{0}, size_t{1}, size_t{5}, size_t{64}}) {
        for (const std::string& in : inputs) {
            for (bool short_reads : {false, true}) {
                // As it stands, then with every byte of it in turn first in a new block.
                for (size_t k = 0; k <= in.size() + 1; ++k) {
                    SCOPED_TRACE(::testing::Message() << "capacity " << capacity << ", \"" << in << "\", cut " << k
                                                      << (short_reads ? ", short reads" : ""));
                    // The dashes and their line end fill a block except for k - 1 bytes, so byte k
                    // - 1 of the input is the first of the next block. The last k makes the input
                    // end exactly with the block.
                    const std::string text =
                        k == 0 ? in : std::string(scan_buffer_size - (k - 1) - 1, '-') + "\n" + in;
                    std::string want, got;
                    // Both ways read the same text from a fresh opening, since each runs the
                    // source to its end.
                    for (auto [copy, out] : {std::pair{&copy_line_by_getc, &want}, std::pair{&scan_copy_line, &got}}) {
                        open_text(text);
                        if (short_reads) fio_fail(fio_op::read, 0, 1000);
                        *out = copy_transcript(copy, capacity);
                        fio_clear_faults();
                        scan_close();
                    }
                    ASSERT_EQ(got, want);
                }
            }
        }
    }

    // Where the end is not allowed, running into it is alert 5, after the same lines.
    for (const char* in : {"a\nb", "a\n", "a\r"}) {
        SCOPED_TRACE(in);
        std::string want, got;
        for (auto [copy, out] : {std::pair{&copy_line_by_getc, &want}, std::pair{&scan_copy_line, &got}}) {
            write_file("in.txt", in);
            scan_end_ok = 0;
            int alert = 0;
            EXPECT_FALSE(scan_guarded(
                [&] {
                    ASSERT_EQ(scan_open("in.txt"), 1);
                    char buf[8];
                    // The loop has no end of its own: the copy that runs into the end of input
                    // leaves through the guard. The line being read then is not added, so "a\nb"
                    // records the first line alone, while the text gathered before stays in want
                    // or got.
                    for (;;) *out += std::to_string(copy(std::span<char>(buf))) + buf + "L" + std::to_string(scan_line) + " ";
                },
                &alert));
            EXPECT_EQ(alert, 5);
        }
        EXPECT_EQ(got, want);
    }
}
