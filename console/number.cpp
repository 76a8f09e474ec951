/*
 * Turns a 32-bit word into digits, a sign and fill in the caller's buffer, last character first,
 * and then flips the part that must read forwards.
 */
#include "console/number.h"

namespace {

char digit_character(uint32_t digit, bool upper) {
    // The letters' origin lies ten below "A" or "a", so that digit 10 gives the letter itself.
    const uint32_t origin = digit < 10 ? '0' : (upper ? 'A' : 'a') - 10;
    return static_cast<char>(origin + digit);
}

void reverse(char* first, int32_t length) {
    for (char* last = first + length - 1; first < last; ++first, --last) {
        const char kept = *first;
        *first = *last;
        *last = kept;
    }
}

} // namespace

// Division yields the last digit first, so the field is built back to front and then reversed.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative, int32_t width,
                      uint32_t left, uint32_t pad, uint32_t upper) {
    int32_t length = 0;
    // Testing at the end gives zero its one digit.
    do {
        buffer[length++] = digit_character(value % base, upper != 0);
        value /= base;
    } while (value != 0);
    if (negative != 0) {
        buffer[length++] = '-';
    }

    const int32_t text_length = length;
    const char fill = left != 0 ? ' ' : static_cast<char>(pad);
    while (length < width) {
        buffer[length++] = fill;
    }
    if (negative != 0 && fill == '0') { // -0042, not 00-42
        // For -42 in a width of 5, "24-00" becomes "2400-" here, and "-0042" once reversed.
        buffer[text_length - 1] = '0';
        buffer[length - 1] = '-';
    }

    reverse(buffer, left != 0 ? text_length : length);
    return length;
}
