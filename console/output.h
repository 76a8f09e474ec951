// Polled output on the serial port. A call returns when the port has taken its last byte; there is
// no time-out and no state.
#pragma once

#include <stdint.h>

extern "C" {

// Sends one byte, given sign-extended. The whole word is stored; the port takes its low 8 bits.
void console_putc(int32_t c);

// Sends `length` bytes, with a CR after every LF. A buffer of one NUL is the formatter's mark for
// the end of its output, and sends nothing. The console has no use for `context`.
void console_write(uint32_t context, const char* buffer, int32_t length);
}
