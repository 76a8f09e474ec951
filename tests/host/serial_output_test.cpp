#include <gtest/gtest.h>

#include "console/output.h"
#include "tests/host/recording_port.h"

TEST(SerialOutput, AccessSequence) {
    const struct {
        const char* name;
        const char* buffer;
        int32_t length;
        unsigned busy_reads;
        const char* accesses;
    } cases[] = {
        {"LF then CR", "A\n", 2, 0, "r(41)rr(a)rr(d)r"},
        {"busy port", "A\n", 2, 2, "..r(41)..rr(a)..rr(d)..r"},
        {"lone LF", "\n", 1, 0, "r(a)rr(d)r"},
        {"CR adds nothing", "\r\n", 2, 0, "r(d)rr(a)rr(d)r"},
        {"lone NUL", "", 1, 0, ""},
        {"NUL among others", "\0a", 2, 0, "r(0)rr(61)r"},
        {"sign extension", "\x7F\x80\xFF", 3, 0, "r(7f)rr(ffffff80)rr(ffffffff)r"},
        {"length 0", nullptr, 0, 0, ""},
        {"length -1", nullptr, -1, 0, ""},
        {"most negative length", nullptr, INT32_MIN, 0, ""},
    };
    for (const auto& c : cases) {
        port = {c.busy_reads, c.busy_reads};
        console_write(0xFFFFFFFF, c.buffer, c.length);
        EXPECT_EQ(port.accesses, c.accesses) << c.name;
    }
}
