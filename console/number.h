// Turns a number into a field of text.
#pragma once

#include <stdint.h>

// Writes `value` in base 2, 8, 10 or 16, filled up to `width` and never cut, and returns the
// field's length. No NUL follows the field; the larger of `width` and 33 bytes always holds it.
//
// A flag is set by any non-zero word. `negative` adds a minus sign, `upper` picks "A" to "F", and
// `left` fills with spaces on the right; otherwise the low byte of `pad` fills on the left.
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t width, uint32_t left, uint32_t pad, uint32_t upper);
