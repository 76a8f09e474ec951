/*
 * Expands a format string and sends it to the console piece by piece. lp_Print alternates between
 * a run of literal text, sent straight from the format, and one conversion, built in a local field
 * of 256 bytes and sent at once. The parsing helpers take the format pointer by reference and move
 * it on as they read. A field's length is tested before any byte is written to it, because an
 * overlong one must halt the machine and not overrun the stack.
 */
#include "console/print.h"

#include <stdint.h>

#include "console/number.h"
#include "console/output.h"
#include "console/port.h"

namespace {

// Of a literal run, and of a field.
constexpr int32_t max_length = 256;

// In sections of their own, because the link script opens the read-only data with them.
[[gnu::section(".rodata.end_of_output")]] constexpr char end_of_output[4] = "";
[[gnu::section(".rodata.fatal_message")]] constexpr char fatal_message[] =
    "fatal error in lp_Print!";

struct Settings {
    bool left;
    uint8_t pad;
    int32_t width;
};

void send(const char* bytes, int32_t length) {
    console_write(0, bytes, length);
}

// A length of exactly 256 passes, since it just fills the field.
void stop_if_too_long(int32_t length) {
    if (length > max_length) {
        send(fatal_message, sizeof fatal_message - 1);
        port_halt();
    }
}

// The number of bytes before `stop` or the terminating NUL.
int32_t length_up_to(char stop, const char* text) {
    int32_t length = 0;
    while (text[length] != stop && text[length] != '\0') {
        ++length;
    }
    return length;
}

bool skip(const char*& format, char wanted) {
    if (*format != wanted) {
        return false;
    }
    ++format;
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Moves `format` from behind a "%" to the conversion letter.
Settings read_settings(const char*& format) {
    skip(format, 'l');
    const bool left = skip(format, '-');
    const uint8_t pad = skip(format, '0') ? '0' : ' ';
    int32_t width = 0;
    for (; is_digit(*format); ++format) {
        // At 256 one more digit is still taken, so the width can reach 2569 at most, which
        // stop_if_too_long then refuses.
        if (width <= max_length) { // once over the limit it stays there, and cannot wrap round
            width = width * 10 + (*format - '0');
        }
    }
    if (skip(format, '.')) {
        while (is_digit(*format)) {
            ++format;
        }
    }
    return {left, pad, width};
}

// 0 for a letter that converts no number.
uint32_t number_base(char letter) {
    switch (letter) {
    case 'b':
        return 2;
    case 'o':
    case 'O':
        return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
        return 10;
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

void send_number(char* field, Settings settings, char letter, uint32_t word) {
    stop_if_too_long(settings.width); // the number itself is 32 bytes at most
    // Only "d" and "D" read the word as signed. The negation below is unsigned, so it is defined
    // even for 0x80000000, which prints as -2147483648.
    const bool negative = (letter == 'd' || letter == 'D') && static_cast<int32_t>(word) < 0;
    send(field, format_number(field, negative ? 0 - word : word, number_base(letter), negative,
                              settings.width, settings.left, settings.pad, letter == 'X'));
}

void send_text(char* field, Settings settings, const char* text, int32_t text_length) {
    const int32_t length = text_length > settings.width ? text_length : settings.width;
    stop_if_too_long(length);
    // Two bytes right-aligned in a width of 5 start at -3, so three spaces go out before text[0].
    // Left-aligned text starts at 0 and the spaces follow it. The "0" flag has no effect here.
    int32_t next = settings.left ? 0 : text_length - length; // negative in the leading spaces
    for (int32_t i = 0; i < length; ++i, ++next) {
        field[i] = next >= 0 && next < text_length ? text[next] : ' ';
    }
    send(field, length);
}

} // namespace

void lp_Print(const char* format, va_list arguments) {
    char field[max_length];
    for (;; ++format) {
        const int32_t run = length_up_to('%', format);
        stop_if_too_long(run);
        send(format, run);
        format += run;
        // The run ended at a "%" or at the NUL. Leaving here at the NUL keeps the loop's ++format
        // from stepping past the end.
        if (!skip(format, '%')) {
            break;
        }

        const Settings settings = read_settings(format);
        const char letter = *format;
        // A format may end inside a conversion, as "50%" does. No argument is taken for it.
        if (letter == '\0') {
            break;
        }
        if (number_base(letter) != 0) {
            send_number(field, settings, letter, va_arg(arguments, uint32_t));
        } else if (letter == 'c') {
            const char character = static_cast<char>(va_arg(arguments, uint32_t));
            send_text(field, settings, &character, 1);
        } else if (letter == 's') {
            const char* string = va_arg(arguments, const char*);
            send_text(field, settings, string, length_up_to('\0', string));
        } else {
            // "%%" ends up here as well and prints one percent sign.
            send(format, 1);
        }
    }
    send(end_of_output, 1);
}

void console_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, arguments);
    va_end(arguments);
}
