/*
 * Converts text between code page 1252 and UTF-8 by way of Unicode code points. Only bytes 0x80 to
 * 0x9F need the table; the others equal their code point. Both directions share that table, and a
 * null text gives an empty string.
 */
#include "ui/platform/codepage.h"

namespace {

// 0x80..0x9F; the five unassigned bytes map to themselves.
constexpr uint16_t high_block[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

uint32_t cp1252_to_unicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? high_block[c - 0x80] : c; }

std::string cp1252_to_utf8(const char* text) {
    std::string out;
    if (!text) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint32_t u = cp1252_to_unicode(*p);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes are enough, as no entry of the table exceeds 0xFFFF: byte 0x80 is 0x20AC
            // and becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

namespace {

int cp1252_from_unicode(uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i)
        if (high_block[i] == u) return 0x80 + i;
    return -1;
}

} // namespace

std::string utf8_to_cp1252(const char* text) {
    std::string out;
    if (!text) return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t u;
        int extra;
        if (*p < 0x80) {
            u = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            u = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            u = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            u = *p & 0x07;
            extra = 3;
        } else {
            ++p;  // a stray continuation byte
            continue;
        }
        ++p;
        bool whole = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero also fails this test, so a sequence cut short never reads past
            // the end. p stays on the offending byte, which is then decoded as the start of a new
            // character.
            if ((*p & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            u = (u << 6) | (*p & 0x3F);
        }
        const int c = whole ? cp1252_from_unicode(u) : -1;
        // Leaves out both -1, for no match, and 0, which would end the text early for C string
        // readers.
        if (c > 0) out += static_cast<char>(c);
    }
    return out;
}
