// Formatted printing. A conversion is
//
//     % [l] [-] [0] [width] [.precision] letter
//
// in that order, with "l" and the precision ignored. Each of these letters takes one argument:
//
//     d D  signed decimal      o O  octal     x X  hexadecimal     c  character
//     u U  unsigned decimal    b    binary                         s  string
//
// Any other byte prints itself. A run of literal text or a field of more than 256 bytes prints
// "fatal error in lp_Print!" and halts.
#pragma once

#include <stdarg.h>

extern "C" {

void console_printf(const char* format, ...);
void lp_Print(const char* format, va_list arguments);
}
