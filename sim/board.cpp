/*
 * Emulates a big-endian MIPS board on Unicorn, with RAM and one UART, and records what the code
 * under test does to the hardware. run() clears the record and starts the CPU; Unicorn then calls
 * step() before each instruction, which decides whether the run is over and otherwise counts the
 * instruction and hands it to observe(). UART accesses come in through read_uart() and
 * write_uart(), which rely on the instruction that step() has just saved. Each ending that the
 * board decides on goes through stop(), which keeps the outcome for run() to return.
 */
#include "sim/board.h"

#include <endian.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

using End = Outcome::End;
using Kind = Event::Kind;

namespace {

// The board's own facts. They are not taken from the loader, so that they can prove it wrong.
constexpr uint32_t physical_mask = 0x1FFFFFFF;
// Where 0xB8020000 leads once physical_mask has taken off the segment bits.
constexpr uint32_t uart_physical = 0x18020000;
constexpr uint32_t uart_window = 0x1000;
constexpr uint32_t uart_transmit_holding = 0x00;
constexpr uint32_t uart_line_status = 0x14;
constexpr uint32_t uart_ready = 0x20;

// Unicorn does nothing for `cache` and hides most of coprocessor 0, so the board watches the
// instructions themselves.
struct Encoding {
    // `mask` covers the bits that identify the instruction, and `bits` is their value. A bit set
    // in `bits` alone would keep it from ever matching.
    uint32_t mask;
    uint32_t bits;

    constexpr bool matches(uint32_t instruction) const { return (instruction & mask) == bits; }
};
// 0xBC950000, operation 0x15 on the address in register 4, matches by its top six bits.
constexpr Encoding op_cache{0xFC000000, 0xBC000000};
constexpr Encoding op_mtc0{0xFFE00000, 0x40800000};
// The mask leaves out bits 6 to 10, so every type of sync matches.
constexpr Encoding op_sync{0xFFFFF83F, 0x0000000F};
constexpr Encoding op_ehb{0xFFFFFFFF, 0x000000C0};
// The mask includes the offset's sign bit, so only a lowering of sp matches: 0x27BDFFE0, which
// takes 32 off, does.
constexpr Encoding op_addiu_sp_down{0xFFFF8000, 0x27BD8000};

constexpr uint32_t field(uint32_t instruction, int shift) {
    return instruction >> shift & 31;
}

constexpr bool branches_to_itself(uint32_t instruction, uint32_t pc) {
    // A branch counts in words from the instruction behind it, so -1 leads back to itself. A jump
    // holds the target's word address instead: at 0x80060000 it is 0x08018000.
    constexpr uint32_t b_self = 0x1000FFFF;
    const uint32_t j_self = 0x08000000 | (pc >> 2 & 0x03FFFFFF);
    return instruction == b_self || instruction == j_self;
}

void check(uc_err error) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(std::string("Unicorn: ") + uc_strerror(error));
    }
}

uc_engine* open_cpu() {
    uc_engine* cpu = nullptr;
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &cpu));
    return cpu;
}

// The same on every run, so that a failure repeats.
std::vector<uint8_t> garbage(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::mt19937_64 random;
    // Whole 8-byte words are copied, so `size` must be a multiple of eight or the last one would
    // run over the end.
    for (size_t i = 0; i < size; i += sizeof(uint64_t)) {
        const uint64_t noise = random();
        std::memcpy(&bytes[i], &noise, sizeof noise);
    }
    return bytes;
}

} // namespace

std::string hex(uint32_t word) {
    char text[sizeof "0x12345678"];
    std::snprintf(text, sizeof text, "0x%08x", word);
    return text;
}

Board::Board() : ram_(garbage(ram_size)), cpu_(open_cpu(), [](uc_engine* cpu) { uc_close(cpu); }) {
    // Unicorn takes the model only before the engine is first put to use, so this precedes the
    // mappings.
    check(uc_ctl_set_cpu_model(cpu_.get(), UC_CPU_MIPS32_74KF));
    // Unicorn works directly on this buffer, so ram_ must not be resized while the engine lives.
    // It also lets memory() see the CPU's stores without a copy.
    check(uc_mem_map_ptr(cpu_.get(), 0, ram_size, UC_PROT_ALL, ram_.data()));

    const uc_cb_mmio_read_t on_read = [](uc_engine*, uint64_t offset, unsigned size, void* board) {
        return uint64_t{static_cast<Board*>(board)->read_uart(offset, size)};
    };
    const uc_cb_mmio_write_t on_write = [](uc_engine*, uint64_t offset, unsigned size,
                                           uint64_t value, void* board) {
        static_cast<Board*>(board)->write_uart(offset, size, static_cast<uint32_t>(value));
    };
    // Unicorn keeps `this` for its callbacks, so the board must stay at one address.
    check(uc_mmio_map(cpu_.get(), uart_physical, uart_window, on_read, this, on_write, this));

    const uc_cb_hookcode_t on_instruction = [](uc_engine*, uint64_t pc, uint32_t, void* board) {
        static_cast<Board*>(board)->step(static_cast<uint32_t>(pc));
    };
    uc_hook hook = 0; // a range that begins after its end means everywhere
    check(uc_hook_add(cpu_.get(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_instruction),
                      this, uint64_t{1}, uint64_t{0}));
}

std::span<uint8_t> Board::memory(uint32_t address, size_t size) {
    // An address below ram_start wraps round to a huge offset, so the one comparison below guards
    // both ends.
    const size_t offset = address - ram_start;
    if (offset + size > ram_size) {
        throw std::runtime_error("the board's RAM does not cover the range at " + hex(address));
    }
    return {ram_.data() + offset, size};
}

void Board::store(uint32_t address, std::span<const uint8_t> bytes) {
    std::ranges::copy(bytes, memory(address, bytes.size()).begin());
}

// RAM holds words as the big-endian CPU stores them: the bytes 80 06 00 00 read as 0x80060000 on
// any host.
uint32_t Board::word(uint32_t address) {
    uint32_t value = 0;
    std::memcpy(&value, memory(address, sizeof value).data(), sizeof value);
    return be32toh(value);
}

void Board::set_word(uint32_t address, uint32_t value) {
    value = htobe32(value);
    std::memcpy(memory(address, sizeof value).data(), &value, sizeof value);
}

uint32_t Board::reg(Reg name) const {
    uint32_t value = 0;
    // The values of Reg must be the CPU's register numbers, as observe() also makes them straight
    // from instruction fields.
    check(uc_reg_read(cpu_.get(), UC_MIPS_REG_0 + static_cast<int>(name), &value));
    return value;
}

void Board::set_reg(Reg name, uint32_t value) {
    check(uc_reg_write(cpu_.get(), UC_MIPS_REG_0 + static_cast<int>(name), &value));
}

Outcome Board::run(uint32_t entry, std::optional<uint32_t> goal, uint64_t limit) {
    // Only the record and the limits start afresh. RAM and registers keep what the last run or the
    // caller left in them.
    trace = {};
    pc_ = entry;
    goal_ = goal;
    limit_ = limit;
    // The UART starts out busy, as it is after each byte, so the first poll is put to the test
    // too.
    busy_reads_left_ = uart_busy_reads;
    outcome_.reset();

    // Unicorn 2.1 would run its old translation of code that has been overwritten since. Dropping
    // RAM's translations is enough; UC_CTL_TB_FLUSH does too, but makes the tests 70% slower.
    check(uc_ctl_remove_cache(cpu_.get(), uint64_t{ram_start}, uint64_t{ram_start} + ram_size));

    // Unicorn wants an address to end at; no instruction has an odd one. It is step() that ends.
    constexpr uint64_t nowhere = 0xFFFFFFFF;
    // The two zeros mean no time-out and no count; step() enforces the limit itself.
    const uc_err error = uc_emu_start(cpu_.get(), entry, nowhere, 0, 0);
    if (error != UC_ERR_OK) {
        stop(End::fault, std::string("met \"") + uc_strerror(error) + '"');
    }
    // There is just one way for Unicorn to end unasked.
    return outcome_.value_or(Outcome{End::fault, "waited for an interrupt at " + hex(pc_)});
}

// Called before each instruction.
void Board::step(uint32_t pc) {
    if (outcome_) {
        uc_emu_stop(cpu_.get()); // a stop in a delay slot does not take
        return;
    }
    pc_ = pc;
    // The count lets a run begin at its own goal without ending at once. As this comes before the
    // limit, reaching the goal with the last allowed instruction still counts as arriving.
    if (pc == goal_ && trace.instructions > 0) {
        return stop(End::arrived, "arrived");
    }
    if (trace.instructions == limit_) {
        return stop(End::out_of_instructions, "used up its instructions");
    }
    // Masking accepts cached and uncached addresses alike: 0x80060000 and 0xA0060000 are the same
    // RAM. It also keeps word() below in range, as an exception must not unwind through Unicorn's
    // C code.
    if ((pc & physical_mask) >= ram_size) {
        return stop(End::fault, "ran outside RAM");
    }
    instruction_ = word(ram_start | (pc & physical_mask));
    // Ends the run before the branch is counted or recorded.
    if (branches_to_itself(instruction_, pc)) {
        return stop(End::halted, "halted");
    }
    ++trace.instructions;
    observe(instruction_);
}

// The instruction has not run yet, so registers still hold its operands. For the stack adjustment,
// base plus offset is therefore the new sp.
void Board::observe(uint32_t instruction) {
    if (op_cache.matches(instruction)) {
        trace.events.push_back(
            {Kind::cache, effective_address(instruction), field(instruction, 16)});
    } else if (op_mtc0.matches(instruction)) {
        // Folds the select field into the number: register 16 with select 1 becomes 48, while
        // select 0 leaves the plain number.
        const uint32_t number = field(instruction, 11) + 32 * (instruction & 7);
        trace.events.push_back({Kind::cp0_write, number, reg(Reg(field(instruction, 16)))});
    } else if (op_sync.matches(instruction)) {
        trace.events.push_back({Kind::sync, 0, field(instruction, 6)});
    } else if (op_ehb.matches(instruction)) {
        trace.events.push_back({Kind::ehb});
    } else if (op_addiu_sp_down.matches(instruction)) {
        trace.lowest_sp = std::min(trace.lowest_sp, effective_address(instruction));
    }
}

// The base register plus the signed 16-bit offset.
uint32_t Board::effective_address(uint32_t instruction) const {
    // The cast keeps the low half and extends its sign, so 0xFFE0 adds -32.
    return reg(Reg(field(instruction, 21))) + static_cast<uint32_t>(int16_t(instruction));
}

uint32_t Board::read_uart(uint64_t offset, unsigned size) {
    if (offset != uart_line_status || size != 4) {
        stop(End::fault, "made a stray read of the UART");
        return 0;
    }
    uint32_t status = uart_ready;
    if (busy_reads_left_ > 0) {
        --busy_reads_left_;
        status = 0;
    }
    // Unicorn passes only an offset into the window. Working the address out again from the
    // instruction shows which segment was used, such as 0xB8020014.
    trace.events.push_back({Kind::uart_read, effective_address(instruction_), status});
    return status;
}

void Board::write_uart(uint64_t offset, unsigned size, uint32_t value) {
    if (offset != uart_transmit_holding || size != 4) {
        return stop(End::fault, "made a stray write to the UART");
    }
    // Each byte makes the port busy again for the next uart_busy_reads polls.
    busy_reads_left_ = uart_busy_reads;
    trace.events.push_back({Kind::uart_write, effective_address(instruction_), value});
    // The event keeps the whole word and the console text only its low byte: 0xFFFFFFE9 adds the
    // byte E9.
    trace.console += static_cast<char>(value);
}

// The first reason is the one that counts.
void Board::stop(End end, const std::string& what) {
    if (!outcome_) {
        outcome_ = {end, what + " at " + hex(pc_)};
    }
    uc_emu_stop(cpu_.get());
}
