// Boots an image on the simulated board.
//
//     runner boot IMAGE                     show the console, and let the kernel run for a while
//     runner bench IMAGE LOADER [KERNEL]    show what the boot cost; compare RAM with KERNEL
//
// The status is 0 when the kernel was entered.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "sim/monitor.h"

namespace {

// A kernel that never stops is cut off here, and that still counts as a successful boot.
constexpr uint64_t kernel_instruction_limit = 50'000'000;

void require_hand_off(const Outcome& outcome) {
    if (outcome.end != Outcome::End::arrived) {
        throw std::runtime_error("the kernel was not entered: the loader " + outcome.reason);
    }
}

void boot(const ElfFile& image) {
    Board board;
    const Outcome loader = monitor_boot(board, image);
    // Printed before the check, so that the message of a loader that halts is seen too.
    std::cout << board.trace.console << std::flush;
    require_hand_off(loader);

    // Goes on from the state at hand-off, with no goal this time. The trace covers one run, so the
    // console printed next holds the kernel's output without the loader's.
    const Outcome kernel = board.run(image.entry(), std::nullopt, kernel_instruction_limit);
    std::cout << board.trace.console << std::flush;
    std::cerr << "\nboard: the kernel was entered, and ran until it " << kernel.reason << '\n';
}

void bench(const ElfFile& image, const ElfFile& loader, const char* kernel_file) {
    Board board;
    require_hand_off(monitor_boot(board, image));

    // The loader's ELF file supplies the address; the value is what the loader left in RAM.
    const uint32_t size = board.word(loader.symbol("kernel_size"));
    // equal() also compares the lengths, so a file longer or shorter than kernel_size counts as
    // different.
    if (kernel_file != nullptr &&
        !std::ranges::equal(board.memory(image.entry(), size), read_file(kernel_file))) {
        throw std::runtime_error("the kernel in RAM differs from the file");
    }
    const uint64_t instructions = board.trace.instructions;
    std::printf("kernel         %u bytes%s\n", size,
                kernel_file != nullptr ? ", in RAM byte for byte" : "");
    std::printf("instructions   %" PRIu64 " from entry to hand-off, %.2f for each unpacked byte\n",
                instructions, static_cast<double>(instructions) / size);
    // Everything that lies in front of the packed stream, from the first instruction on.
    std::printf("stub           %u bytes\n",
                loader.symbol("payload_stream_start") - loader.symbol("startup"));
    // The stack grows down from stack_top, so the lowest frame gives the depth.
    std::printf("deepest stack  %u bytes\n", loader.symbol("stack_top") - board.trace.lowest_sp);
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        if (command == "boot" && argc == 3) {
            boot(ElfFile(argv[2]));
        } else if (command == "bench" && (argc == 4 || argc == 5)) {
            // Without KERNEL, argv[4] is the null pointer that ends argv, and bench() then leaves
            // out the comparison.
            bench(ElfFile(argv[2]), ElfFile(argv[3]), argv[4]);
        } else {
            std::cerr << "usage: runner boot IMAGE | runner bench IMAGE LOADER [KERNEL]\n";
            // 2 stands for a wrong command line, 1 for a boot or a comparison that failed.
            return 2;
        }
    } catch (const std::exception& error) {
        std::cerr << "board: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
