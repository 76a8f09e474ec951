// The simulated board's boot monitor.
#pragma once

#include <array>

#include "sim/board.h"
#include "sim/elf_file.h"

// The CPU as the monitor leaves it to an image.
struct EntryState {
    std::array<uint32_t, 4> arguments{0x00000002, 0x80001000, 0x80002000, 0x04000000};
    uint32_t status = 0x00400004; // BEV and ERL, as after a reset
    uint32_t kseg0_mode = 2;      // uncached
};

// Unpacking the largest kernel that fits takes about half of this, even if it is all noise.
constexpr uint64_t loader_instruction_limit = 10'000'000'000;

// Sets coprocessor 0 and a0-a3, and fills the other registers with garbage.
void monitor_prepare(Board& board, const EntryState& state = {});

// Loads the image by its program header and enters it. It has handed off when control comes back to
// the entry address, where the kernel then lies: the outcome is `arrived`.
Outcome monitor_boot(Board& board, const ElfFile& image, const EntryState& state = {});
