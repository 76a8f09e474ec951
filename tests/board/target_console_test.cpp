// What the host's tests of the console cannot show, on the cross-compiled code.
#include <gtest/gtest.h>

#include "tests/board/workshop.h"

using End = Outcome::End;
using Kind = Event::Kind;

namespace {

// Calls single functions of the built loader on the board, without running its startup code. A
// test puts its texts into RAM with string(), passes their addresses to call() and then reads the
// board's trace.
class TargetConsole : public testing::Test {
protected:
    // Stores the text with its final zero and returns its address. Slots are 0x100 bytes apart, so
    // a text may have at most 255 characters before it would run into the next.
    uint32_t string(const std::string& text) {
        const uint32_t address = free_;
        board.store(address, bytes_of({text.c_str(), text.size() + 1}));
        free_ += 0x100;
        return address;
    }

    // By the o32 convention.
    End call(const char* function, const std::vector<uint32_t>& arguments) {
        // Lies apart from the code, the stack below 0x80200000 and the texts from 0x80300000.
        // Arriving here means that the function returned.
        constexpr uint32_t return_address = 0x80100000;
        constexpr uint32_t sp = 0x80200000;
        monitor_prepare(board);
        // The code is linked for this address, so it must lie here before any of its symbols is
        // called.
        board.store(link_address, image_.blob);
        for (uint32_t i = 0; i < arguments.size(); ++i) {
            if (i < 4) {
                board.set_reg(Reg(static_cast<uint32_t>(Reg::a0) + i), arguments[i]);
            } else {
                // The first four words at sp belong to the register arguments and stay unset, so
                // the fifth argument lies at sp + 16.
                board.set_word(sp + 4 * i, arguments[i]);
            }
        }
        board.set_reg(Reg::sp, sp);
        board.set_reg(Reg::ra, return_address);
        return board.run(image_[function], return_address, 100'000).end;
    }

    Board board;

private:
    Image image_ = image_of_kernel(sample(1));
    uint32_t free_ = 0x80300000;
};

} // namespace

// The board faults any access to the UART that is not 32 bits wide.
TEST_F(TargetConsole, AccessesTheUartInOrder) {
    // The UART is busy for one read at the start and after each character. The code waits for bit
    // 0x20 before a write and again after it, hence the two ready reads in a row between
    // characters.
    board.uart_busy_reads = 1;
    ASSERT_EQ(call("console_write", {7, string("\x80\n"), 2}), End::arrived);
    const Event busy{Kind::uart_read, 0xB8020014, 0};
    const Event ready{Kind::uart_read, 0xB8020014, 0x20};
    const auto write = [](uint32_t word) { return Event{Kind::uart_write, 0xB8020000, word}; };
    // A char is signed here, so 0x80 goes out as 0xFFFFFF80. The newline brings a carriage return
    // with it, although the length is 2.
    EXPECT_EQ(board.trace.events, (std::vector{busy, ready, write(0xFFFFFF80), busy, ready, //
                                               ready, write(0x0A), busy, ready,             //
                                               ready, write(0x0D), busy, ready}));
}

TEST_F(TargetConsole, TakesArgumentsFromRegistersAndStack) {
    // The format and three values fill a0 to a3, and the other five come from the stack. %c keeps
    // the low byte: 0x141 prints A and 0x4142 prints B.
    ASSERT_EQ(call("console_printf", {string("%05d %c %-4s| %X %b %3s %c %u"), 0 - 42U, 0x141,
                                      string("ab"), 0xBEEF, 5, string("c"), 0x4142, 0xFFFFFFFF}),
              End::arrived);
    EXPECT_EQ(board.trace.console, "-0042 A ab  | BEEF 101   c B 4294967295");
}

TEST_F(TargetConsole, StaysInTheFatalStop) {
    // 257 is one more than the widest field. The bracket before it is already out, and the call
    // ends in the halt loop instead of returning.
    EXPECT_EQ(call("console_printf", {string("[%257d]"), 7}), End::halted);
    EXPECT_EQ(board.trace.console, "[fatal error in lp_Print!");
}
