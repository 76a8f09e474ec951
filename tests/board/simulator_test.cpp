// The board must be able to fail a loader, or its passes mean nothing.
#include <gtest/gtest.h>

#include "tests/board/workshop.h"

using End = Outcome::End;

// Each case is a few hand-assembled instructions, run from the load address in place of a loader.
// The zero word after a jump or branch is a nop in its delay slot.
TEST(Simulator, ReportsALoaderThatGoesAstray) {
    // The low half is left free for the immediate: with 0xB802 in it, t0 becomes 0xB8020000.
    constexpr uint32_t lui_t0 = 0x3C080000;
    // A branch to itself, which the board takes for a halt. The last case has 0x1000FFFE instead,
    // which goes back one word further, to the nop before it, and so has to use up its
    // instructions.
    constexpr uint32_t halt = 0x1000FFFF;
    const struct {
        const char* name;
        std::vector<uint32_t> code;
        End end;
    } cases[] = {
        {"sw to the UART, as it should", {lui_t0 | 0xB802, 0xAD000000, halt, 0}, End::halted},
        {"sb to the UART", {lui_t0 | 0xB802, 0xA1000000, halt, 0}, End::fault},
        {"lw of another UART register", {lui_t0 | 0xB802, 0x8D090004, halt, 0}, End::fault},
        {"sw behind RAM", {lui_t0 | 0x8400, 0xAD000000, halt, 0}, End::fault},
        {"lw through a null pointer", {0x8C090000, halt, 0}, End::fault},
        {"jr behind RAM", {lui_t0 | 0x8400, 0x01000008, 0}, End::fault},
        {"an endless loop that is no halt", {0, 0x1000FFFE, 0}, End::out_of_instructions},
    };
    for (const auto& c : cases) {
        Board board;
        monitor_prepare(board, {.status = 0});
        for (uint32_t i = 0; i < c.code.size(); ++i) {
            board.set_word(load_address + 4 * i, c.code[i]);
        }
        // Without an address to arrive at, the run goes on until a halt, a fault or the limit of
        // 1001 instructions.
        const Outcome outcome = board.run(load_address, std::nullopt, 1001);
        EXPECT_EQ(outcome.end, c.end) << c.name << ": " << outcome.reason;
    }
}

TEST(Simulator, StatusSaysWhetherTheKernelWasEntered) {
    const Finished demo = make({"boot"});
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_TRUE(
        demo.out.ends_with("80060000...\n\r\n\r"
                           "Demo kernel: a0=00000002 a1=80001000 a2=80002000 a3=04000000\n\r"))
        << demo.out;

    // Noise is no working kernel, yet the status is 0: entering the kernel is what counts, not
    // what it does afterwards.
    EXPECT_EQ(make({"boot", "KERNEL=" + write_file(scratch("noise"), sample(999))}).status, 0);

    // Loads what the makes above left in the build folder, so it cannot move ahead of them.
    const Image image;
    // The blob lies at 0x1000 in the file and the stream behind the stub, so this hits the
    // stream's properties byte. 0xFF is 255, and valid ones end at 224.
    const Bytes damaged = with_byte(image.file.bytes, 0x1000 + image.stub_size(), 0xFF);
    // The runner is started directly, because the damaged file is the test's own and not a product
    // of the build.
    const Finished halted = run(
        {scratch("build/obj/host/runner"), "boot", write_file(scratch("damaged.elf"), damaged)});
    EXPECT_NE(halted.status, 0);
    EXPECT_TRUE(halted.out.ends_with("System halted!\n\r")) << halted.out;
    EXPECT_TRUE(halted.err.starts_with("board: the kernel was not entered: the loader halted"))
        << halted.err;
}

TEST(Simulator, BenchRepeatsExactly) {
    const std::string kernel = "KERNEL=" + write_file(scratch("kernel"), sample(999));
    const Finished first = make({"bench", kernel});
    const Finished second = make({"bench", kernel});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(second.out.starts_with("kernel         999 bytes, in RAM byte for byte\n"));
    // The first run may print build steps ahead of its results. The second finds everything built
    // and prints the results alone, so it must equal the tail of the first.
    EXPECT_TRUE(first.out.ends_with(second.out)) << first.out << second.out;
}
