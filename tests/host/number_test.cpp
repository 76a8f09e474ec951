#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/number.h"

TEST(Number, Fields) {
    const struct {
        uint32_t value, base, negative;
        int32_t width;
        uint32_t left, pad, upper;
        std::string field;
    } cases[] = {
        {0, 10, 0, 0, 0, ' ', 0, "0"},
        {0xFFFFFFFF, 10, 0, 0, 0, ' ', 0, "4294967295"},
        {0x89ABCDEF, 16, 0, 0, 0, ' ', 0, "89abcdef"},
        {0x89ABCDEF, 16, 0, 0, 0, ' ', 1, "89ABCDEF"},
        {0xFFFFFFFF, 8, 0, 0, 0, ' ', 0, "37777777777"},
        {8, 8, 0, 0, 0, ' ', 0, "10"},
        {0xFFFFFFFF, 2, 1, 0, 0, ' ', 0, "-" + std::string(32, '1')},
        {42, 10, 1, 5, 0, ' ', 0, "  -42"},
        {42, 10, 1, 5, 0, '0', 0, "-0042"},
        {42, 10, 1, 5, 0, '*', 0, "**-42"},
        {42, 10, 1, 5, 1, '0', 0, "-42  "},
        {42, 10, 0, 5, 0, '0', 0, "00042"},
        {42, 10, 1, 4, 0, '0', 0, "-042"},
        {42, 10, 1, 3, 0, '0', 0, "-42"},
        {42, 10, 1, 2, 0, ' ', 0, "-42"},
        {5, 10, 0, -5, 0, ' ', 0, "5"},
        {7, 10, 1, 300, 0, '0', 0, "-" + std::string(298, '0') + "7"},
        // A flag is a whole word, the pad character its low byte alone.
        {0xAB, 16, 0x100, 5, 0, 0xFFFFFF30, 0x80000000, "-00AB"},
        {0xAB, 16, 0, 5, 0x100, '0', 0, "ab   "},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.field.size()); // exactly: a byte more trips the sanitizer
        const int32_t length = format_number(buffer.data(), c.value, c.base, c.negative, c.width,
                                             c.left, c.pad, c.upper);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.field);
        EXPECT_EQ(length, std::ssize(c.field)) << c.field;
    }
}
