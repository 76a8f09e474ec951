/*
 * Runs the loader's startup code from several addresses up to kernel_boot and checks all it leaves
 * behind: RAM, registers and the ordered trace of cp0 writes, barriers and cache operations. What
 * is expected is derived from the board's state just before the run, so that anything changed
 * beyond the intended effects shows as a difference.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/board/workshop.h"

using Kind = Event::Kind;

TEST(Startup, FromAnyAddress) {
    const Image image = image_of_stream(resized(liblzma_stream(sample(500)), 1001));
    // Covers the stub, the stream and the padding up to the globals. Both ends lie on 32-byte
    // boundaries, so it is a whole number of cache lines.
    const uint32_t copy_size = image["globals_start"] - link_address;
    const struct {
        const char* name;
        uint32_t address;
        uint32_t status_before, status_after, kseg0_mode;
    } cases[] = {
        {"load address", load_address, 0x00400004, 0x10400000, 2},
        {"link address", link_address, 0x1000FF01, 0x1000FF00, 7},
        {"just below the link address", link_address - copy_size, 0, 0x10000000, 0},
        {"above it, on an odd word", 0x83000004, 0x2040AA17, 0x3040AA00, 4},
        {"in an exception from supervisor mode", load_address, 0x0000000A, 0x10000000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        monitor_prepare(board, {{0, 0xFFFFFFFF, 0x80001234, 1}, c.status_before, c.kseg0_mode});
        board.store(c.address, image.blob);

        // A view of the live memory, which shows the state after the run when it is compared
        // below. The expected bytes are a snapshot, so it must be taken after the store and before
        // the run.
        const auto ram = board.memory(Board::ram_start, Board::ram_size);
        Bytes expected_ram(ram.begin(), ram.end());
        const auto copy = expected_ram.begin() + (link_address - Board::ram_start);
        // The image appears at the link address, followed by 32 zero bytes for the globals. All
        // other RAM, the stack included, must stay as it was.
        std::fill_n(std::ranges::copy(board.memory(c.address, copy_size), copy).out, 32, 0);

        // The 16 bytes are the room that o32 callers leave for four register arguments.
        std::vector<std::pair<Reg, uint32_t>> expected_registers{
            {Reg::sp, image["stack_top"] - 16}};
        for (int number = 1; number < 32; ++number) {
            const Reg name{number};
            // Startup may change t0 to t3 and ra. sp has its own entry above, and the others must
            // keep their values.
            if ((name < Reg::t0 || name > Reg::t3) && name != Reg::sp && name != Reg::ra) {
                expected_registers.emplace_back(name, board.reg(name));
            }
        }

        constexpr uint32_t config_of_a_74k = 0x80008480; // its read-only bits
        // In order: the two watch registers, Cause, Status, Config, Count and Compare. The low
        // bits of Config become 3, cacheable kseg0, whatever mode the case began with.
        std::vector<Event> expected_events{
            {Kind::cp0_write, 18, 0},
            {Kind::cp0_write, 19, 0},
            {Kind::cp0_write, 13, 0},
            {Kind::cp0_write, 12, c.status_after},
            {Kind::ehb},
            {Kind::cp0_write, 16, config_of_a_74k | 3},
            {Kind::cp0_write, 9, 0},
            {Kind::cp0_write, 11, 0},
            {Kind::ehb},
        };
        // At the link address nothing is copied, so there is no new code to push out of the data
        // cache.
        if (c.address != link_address) {
            std::ranges::copy(cache_pass(link_address, copy_size / 32),
                              std::back_inserter(expected_events));
            expected_events.push_back({Kind::sync});
        }

        const Outcome outcome = board.run(c.address, image["kernel_boot"], 1'000'000);
        ASSERT_EQ(outcome.end, Outcome::End::arrived) << outcome.reason;
        EXPECT_EQ(board.trace.events, expected_events);
        EXPECT_TRUE(std::ranges::equal(ram, expected_ram));
        for (const auto& [name, value] : expected_registers) {
            EXPECT_EQ(board.reg(name), value) << "register " << static_cast<int>(name);
        }
    }
}
