/*
 * Converts between UTF-8 and code points or 16-bit units. The string functions walk the text
 * through decode_one_utf8_character and test for the zero byte before each call, because decoding
 * that byte would step past the end.
 */
#include "utf8conv.h"

unsigned long decode_one_utf8_character(const char **text) {
    auto lead = static_cast<unsigned char>(**text);
    (*text)++;
    if (lead < 0x80)
        return lead;

    int length = 0;
    // Counts the leading one bits, which give the sequence length. A stray continuation byte
    // counts 1, and 0xFE and 0xFF count 7 and 8; all are refused.
    while (length < 8 && (lead & (0x80 >> length)))
        length++;
    if (length < 2 || length > 6)
        return UTF8_INVALID;

    // For E2 82 AC the length is 3 and the mask 0x0F, so value goes 0x2, 0x82, 0x20AC.
    unsigned long value = lead & ((1u << (7 - length)) - 1);
    for (int i = 1; i < length; i++) {
        auto next = static_cast<unsigned char>(**text);
        // The terminating zero fails this test too, so a cut-off sequence never reads beyond the
        // string.
        if ((next & 0xC0) != 0x80)
            return UTF8_INVALID;
        value = (value << 6) | (next & 0x3F);
        (*text)++;
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF || value > 0x10FFFF)
        return UTF8_INVALID;
    return value;
}

unsigned long utf8towc(const char *text) {
    return decode_one_utf8_character(&text);
}

void wctoutf8(unsigned long codepoint, char *out) {
    if (codepoint < 0x80) {
        out[0] = static_cast<char>(codepoint);
        out[codepoint ? 1 : 0] = 0;
        return;
    }
    if (codepoint >= 0x80000000ul) {
        out[0] = 0;
        return;
    }
    static const unsigned long limits[] = {0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF, 0x7FFFFFFF};
    int length = 2;
    while (codepoint > limits[length - 2])
        length++;
    // The low byte has length leading ones: 0xFF00 >> 3 is 0x1FE0, giving 0xE0.
    const unsigned char marker = static_cast<unsigned char>(0xFF00 >> length);
    for (int i = length - 1; i > 0; i--) {
        out[i] = static_cast<char>(0x80 | (codepoint & 0x3F));
        codepoint >>= 6;
    }
    out[0] = static_cast<char>(marker | codepoint);
    out[length] = 0;
}

// With size 4 and five characters it stores three and a zero, and answers 5. A null out only
// counts.
size_t utf8_mbstowcs(dv_wchar *out, const char *text, size_t size) {
    size_t count = 0;
    while (*text) {
        unsigned long c = decode_one_utf8_character(&text);
        if (c == UTF8_INVALID)
            return static_cast<size_t>(-1);
        if (out && count + 1 < size)
            out[count] = static_cast<dv_wchar>(c >= 0x10000 ? 0xFFFD : c);
        count++;
    }
    if (out && size > 0)
        out[count < size - 1 ? count : size - 1] = 0;
    return count;
}

int utf8_wcswidth(const char *text, size_t max) {
    size_t count = 0;
    while (*text) {
        if (decode_one_utf8_character(&text) == UTF8_INVALID)
            return -1;
        count++;
    }
    return static_cast<int>(count < max ? count : max);
}
