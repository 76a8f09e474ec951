// The simulated board: a 74K core (Unicorn's), 64 MiB of RAM that starts out as garbage, the
// transmit side of the UART, and nothing else. It has no caches; it reports what is done to them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct uc_struct;

std::string hex(uint32_t word);

enum class Reg { a0 = 4, a1, a2, a3, t0, t1, t2, t3, s0 = 16, t9 = 25, k0, k1, gp, sp, fp, ra };

// Something that the program did which leaves no trace in registers or RAM.
struct Event {
    enum class Kind { uart_read, uart_write, cp0_write, cache, sync, ehb };

    Kind kind;
    uint32_t where = 0; // the virtual address; for cp0_write, register + 32 * select
    uint32_t what = 0;  // the word read or written, the cache operation, or the type of sync

    bool operator==(const Event&) const = default;
};

struct Outcome {
    enum class End { arrived, halted, fault, out_of_instructions };

    End end;
    std::string reason; // completes "the program ..."
};

class Board {
public:
    static constexpr uint32_t ram_start = 0x80000000; // as KSEG0 shows it
    static constexpr uint32_t ram_size = 64 << 20;

    Board();
    Board(const Board&) = delete; // the CPU's hooks hold its address
    Board& operator=(const Board&) = delete;

    std::span<uint8_t> memory(uint32_t address, size_t size);
    void store(uint32_t address, std::span<const uint8_t> bytes);
    uint32_t word(uint32_t address);
    void set_word(uint32_t address, uint32_t value);

    uint32_t reg(Reg name) const;
    void set_reg(Reg name, uint32_t value);

    // Runs from `entry` until control comes (back) to `goal`, the program branches to itself or
    // faults, or `limit` instructions are used up. After arriving, it can run on from the goal.
    Outcome run(uint32_t entry, std::optional<uint32_t> goal, uint64_t limit);

    // How many status reads find the UART busy, at the start of a run and after each byte.
    unsigned uart_busy_reads = 0;

    // What the last run did.
    struct Trace {
        std::string console;
        std::vector<Event> events;
        uint64_t instructions = 0;
        uint32_t lowest_sp = UINT32_MAX; // that a stack frame was opened at
    } trace;

private:
    void step(uint32_t pc);
    void observe(uint32_t instruction);
    uint32_t effective_address(uint32_t instruction) const;
    uint32_t read_uart(uint64_t offset, unsigned size);
    void write_uart(uint64_t offset, unsigned size, uint32_t value);
    void stop(Outcome::End end, const std::string& what);

    std::vector<uint8_t> ram_;
    std::unique_ptr<uc_struct, void (*)(uc_struct*)> cpu_;

    uint32_t pc_ = 0;
    uint32_t instruction_ = 0;
    std::optional<uint32_t> goal_;
    uint64_t limit_ = 0;
    unsigned busy_reads_left_ = 0;
    std::optional<Outcome> outcome_;
};
