/*
 * Brings the simulated CPU to the state that an image finds, and runs the image from there.
 * Coprocessor 0 comes first, since setting it runs a snippet that uses a0, a1 and the first words
 * of RAM. Then the registers are filled, and last the segments are stored, over the snippet if
 * they lie there.
 */
#include "sim/monitor.h"

#include <stdexcept>

namespace {

// Unicorn's interface does not reach Config, so the monitor has a few instructions of its own.
void set_coprocessor_0(Board& board, const EntryState& state) {
    constexpr uint32_t code[] = {
        0x40846000, // mtc0 a0, Status
        0x40858000, // mtc0 a1, Config: only K0 is writable
    };
    uint32_t end = Board::ram_start;
    for (const uint32_t instruction : code) {
        board.set_word(end, instruction);
        end += sizeof instruction;
    }
    // The goal is the address of this branch, so the limit of two instructions covers just the two
    // moves.
    board.set_word(end, 0x1000FFFF); // b .
    board.set_word(end + 4, 0);

    board.set_reg(Reg::a0, state.status);
    board.set_reg(Reg::a1, state.kseg0_mode);
    const Outcome outcome = board.run(Board::ram_start, end, std::size(code));
    if (outcome.end != Outcome::End::arrived) {
        throw std::runtime_error("the boot monitor " + outcome.reason);
    }
}

} // namespace

void monitor_prepare(Board& board, const EntryState& state) {
    set_coprocessor_0(board, state);
    for (uint32_t number = 1; number < 32; ++number) {
        // Register 8, for one, gets 0xDEAD0801: the value tells which register it came from, and
        // as an address it is odd.
        board.set_reg(Reg(number), 0xDEAD0001 + (number << 8));
    }
    // After the loop, which fills a0-a3 as well.
    board.set_reg(Reg::a0, state.arguments[0]);
    board.set_reg(Reg::a1, state.arguments[1]);
    board.set_reg(Reg::a2, state.arguments[2]);
    board.set_reg(Reg::a3, state.arguments[3]);
}

Outcome monitor_boot(Board& board, const ElfFile& image, const EntryState& state) {
    monitor_prepare(board, state);
    for (const ElfFile::Segment& segment : image.segments()) {
        board.store(segment.address, segment.bytes);
    }
    return board.run(image.entry(), image.entry(), loader_instruction_limit);
}
