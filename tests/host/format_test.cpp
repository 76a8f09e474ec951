/*
 * Runs console_printf on the host against a port that records the characters instead of sending
 * them. print() makes one call and keeps its text, and expect_all() compares a table of such
 * results. One test covers the format language, the other the longest piece that may be printed.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/print.h"
#include "tests/host/recording_port.h"

using namespace std::string_literals;

namespace {

// Carries the format along with the result, so that a failure can name the case.
struct Printed {
    std::string format;
    std::string line;
};

// Clears the shared port first, so each call stands alone. A fatal stop arrives as an exception
// and leaves its mark behind the text printed before it, so a test sees both.
Printed print(const std::string& format, auto... arguments) {
    port = {};
    try {
        console_printf(format.c_str(), arguments...);
    } catch (const Halted&) {
        port.line += "<halt>";
    }
    return {format, port.line};
}

void expect_all(std::initializer_list<std::pair<Printed, std::string>> cases) {
    for (const auto& [printed, expected] : cases) {
        EXPECT_EQ(printed.line, expected) << printed.format;
    }
}

} // namespace

// Zero padding goes between sign and digits, so -42 in %05d is -0042, and left alignment switches
// it off. Strings and characters are padded with spaces in any case. A precision is read but has
// no effect: %5.2s prints all of hello. A zero character prints nothing by itself but is kept
// behind padding, hence the s suffix on that expected string.
TEST(Format, Language) {
    expect_all({
        {print(""), ""},
        {print("a\nb\xE9"), "a\n\rb\xE9"},
        {print("at %08x...\n\n", 0x80060000), "at 80060000...\n\r\n\r"},
        {print("%d %D %d %d", 42, -42, INT32_MIN, 0), "42 -42 -2147483648 0"},
        {print("%u %U", -1, -2), "4294967295 4294967294"},
        {print("%o %O %b %x %X", 8, 511, 5, -171, 171), "10 777 101 ffffff55 AB"},
        {print("[%5d][%05d][%-5d][%-05d][%d]", -42, -42, -42, -42, 1),
         "[  -42][-0042][-42  ][-42  ][1]"},
        {print("[%3c][%-3c][%03c][%0c]", 'A', 'B', 'C', 0x141), "[  A][B  ][  C][A]"},
        {print("[%c][%1c][%2c][%c]", 0, 0, 0, '\n'), "[][][ \0][\n\r]"s},
        {print("[%4s][%-4s][%04s]", "ab", "cd", "ef"), "[  ab][cd  ][  ef]"},
        {print("[%3s][%5.2s][%s]", "hello", "hello", "5%d"), "[hello][hello][5%d]"},
        {print("[%2s][%s]", "", ""), "[  ][]"},
        {print("[%00d][%007d][%5.3d][%.3d][%.d]", 1, 2, 3, 4, 5), "[1][0000002][    3][4][5]"},
        {print("%ld [%l-5d]", 1, 2), "1 [2    ]"},
        // What is no conversion prints itself and takes no argument.
        {print("%% %5% %i%p%B%k%C%S%\xE9%d", 5), "% % ipBkCS\xE9"
                                                 "5"},
        {print("%lld [%-l5d][%0-5d][%--5d][%1.2.3d]"), "ld [l5d][-5d][-5d][.3d]"},
        {print("ab%"), "ab"},
        {print("[%l-05.3"), "["},
    });
}

// The limit of 256 characters holds for each stretch of plain text and each conversion, not for
// the line: the first case prints 513. A piece that is too long is refused before any of it is
// written, while what came before stays.
TEST(Format, Limit) {
    const std::string fatal = "fatal error in lp_Print!<halt>";
    const std::string fits(256, 'x');
    const std::string over(257, 'x');
    // With the one character that is printed, this makes a field of exactly 256.
    const std::string fill(255, ' ');
    // In the last case the huge width belongs to no conversion and the huge number after the dot
    // is a precision, so neither counts. Leading zeros do not make a width large: the last one is
    // 2.
    expect_all({
        {print(fits + "%d" + fits, 7), fits + "7" + fits},
        {print(over), fatal},
        {print("%d" + over + "%d", 7, 8), "7" + fatal},
        {print("[%256d]", 7), "[" + fill + "7]"},
        {print("[%257d]", 7), "[" + fatal},
        {print("[%-256c]", 'A'), "[A" + fill + "]"},
        {print("[%-257c]", 'A'), "[" + fatal},
        {print("[%256s]", "s"), "[" + fill + "s]"},
        {print("[%257s]", "s"), "[" + fatal},
        {print("[%s]", fits.c_str()), "[" + fits + "]"},
        {print("[%s]", over.c_str()), "[" + fatal},
        {print("[%2560d]", 7), "[" + fatal},
        {print("[%2147483648d]", 7), "[" + fatal}, // would wrap to a negative width
        {print("[%4294967297d]", 7), "[" + fatal}, // would wrap to 1
        {print("[%99999999999k][%.99999999999d][%0000000000002d]", 7, 8), "[k][7][08]"},
    });
}
