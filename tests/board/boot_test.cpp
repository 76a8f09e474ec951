// Whole boots of the real image, from the boot monitor to the kernel or a halt.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/board/workshop.h"

using End = Outcome::End;
using Kind = Event::Kind;

namespace {

constexpr std::string_view opening = "\n\r\n\rVintrel kernel loader for AR7XXX/AR9XXX\n\r"
                                     "Self-extracting image\n\r";
constexpr std::string_view unpacked = "Decompressing kernel... done!\n\r";
constexpr std::string_view starting = "Starting kernel at 80060000...\n\r\n\r";

// Arguments unlike the monitor's defaults, so that expect_boots() can tell that the kernel gets
// these very values.
const EntryState entry_state{{0xFFFFFFFF, 0, 0x80004321, 0x7F}};

// As bad flash would, behind the build's back.
Image with_stream(Image image, const Bytes& stream) {
    // The stream keeps its old length, cut or padded, because the stub's symbols for its start and
    // end are already linked. The ELF file, which is booted, and the blob, which
    // expect_no_other_writes() takes as its reference, must be patched alike; the blob starts at
    // 0x1000 in the file.
    const Bytes padded = resized(stream, image.stream().size());
    std::ranges::copy(padded, image.file.bytes.begin() + 0x1000 + image.stub_size());
    std::ranges::copy(padded, image.blob.begin() + image.stub_size());
    return image;
}

struct Boot {
    explicit Boot(const Image& booted)
        : image(booted), outcome(monitor_boot(board, image.file, entry_state)) {}

    // The events that startup's sync is followed by: the console's bytes, and in the place of
    // whatever else happens, one "#". The events that it stands for are left in `others`.
    std::string story(std::vector<Event>& others) const {
        std::string text;
        bool started = false;
        for (const Event& event : board.trace.events) {
            if (!started) {
                // Events up to and including the first sync are dropped. A sync of another type
                // does not match, since the comparison takes in `what`, which is 0 here.
                started = event == Event{Kind::sync};
            } else if (event.kind == Kind::uart_write) {
                text += static_cast<char>(event.what);
            } else if (event.kind != Kind::uart_read) {
                // Neighbouring events share one mark: two cache operations and then an 'S' give
                // "#S". Status reads are left out, as their number says nothing about the order of
                // things.
                text += text.ends_with('#') ? "" : "#";
                others.push_back(event);
            }
        }
        return text;
    }

    // Nothing but the kernel's first bytes, the globals, the stack and the table may differ from
    // what the monitor and startup's copy left.
    void expect_no_other_writes(size_t kernel_bytes, size_t table_bytes) {
        // A second board is taken through the same steps by hand. This relies on both starting
        // with the same garbage in RAM. The monitor's default state will do, because its values go
        // into registers and only RAM is compared.
        Board expected;
        monitor_prepare(expected);
        expected.store(load_address, image.blob);
        const uint32_t globals = image["globals_start"];
        // Startup's copy: the blob from its start up to the globals, moved to the address that it
        // is linked for.
        expected.store(link_address, expected.memory(load_address, globals - link_address));

        // Copies the real bytes over the expected ones, so that the range compares equal whatever
        // it holds.
        const auto may_differ = [&](uint32_t address, size_t size) {
            expected.store(address, board.memory(address, size));
        };
        may_differ(load_address, kernel_bytes);
        may_differ(globals, 32);
        // The top 16 bytes of the stack are not exempt: they must be as they were.
        may_differ(image["stack_top"] - 1024, 1024 - 16);
        may_differ(image["lzma_workspace"], table_bytes);
        EXPECT_TRUE(std::ranges::equal(board.memory(Board::ram_start, Board::ram_size),
                                       expected.memory(Board::ram_start, Board::ram_size)));
    }

    // The order matters: members are initialized as declared, and `outcome` comes from a run that
    // needs `board`. The image is only referred to, so it must outlive the Boot.
    const Image& image;
    Board board;
    Outcome outcome;
};

// `size` is the header's: more than the kernel's after an early end marker.
void expect_boots(const Image& image, const Bytes& kernel, uint32_t size, Props props = {}) {
    Boot boot(image);
    Board& board = boot.board;
    ASSERT_EQ(boot.outcome.end, End::arrived) << boot.outcome.reason << board.trace.console;

    std::vector<Event> others;
    EXPECT_EQ(boot.story(others),
              std::string(opening).append(unpacked).append("#").append(starting));
    // A started cache line counts in full: 32 bytes take one line, 33 take (33 + 31) / 32 = 2. The
    // count follows the header's size, even if the kernel ended earlier.
    EXPECT_TRUE(others == cache_pass(load_address, (size + 31) / 32));

    EXPECT_TRUE(std::ranges::equal(board.memory(load_address, kernel.size()), kernel));
    // The decoder's table in 4-byte entries. With lc + lp = 3 it is 4 * (1846 + 6144) = 31960
    // bytes.
    boot.expect_no_other_writes(kernel.size(), 4 * (1846 + (768UL << (props.lc + props.lp))));
    EXPECT_LE(image["stack_top"] - board.trace.lowest_sp, 1024);

    // The packed data proper starts after the stream's 13-byte header.
    const uint32_t data = image["payload_stream_start"] + 13;
    std::vector<uint32_t> globals;
    for (uint32_t address = image["globals_start"]; address < image["globals_end"]; address += 4) {
        globals.push_back(board.word(address));
    }
    // Comparing whole vectors also pins the number of globals to eight and their order.
    EXPECT_EQ(globals, (std::vector{image["payload_stream_end"] - data, data, props.lc, props.lp,
                                    props.pb, image["lzma_workspace"], size, load_address}));

    EXPECT_EQ(board.reg(Reg::t9), load_address);
    EXPECT_EQ(board.reg(Reg::sp), image["stack_top"] - 16);
    // The garbage depends only on the register's number, so a fresh board prepared with the same
    // state shows what each register held before the loader ran.
    Board at_entry;
    monitor_prepare(at_entry, entry_state);
    for (const Reg name :
         {Reg::a0, Reg::a1, Reg::a2, Reg::a3, Reg::s0, Reg::gp, Reg::k0, Reg::k1}) {
        EXPECT_EQ(board.reg(name), at_entry.reg(name)) << "register " << static_cast<int>(name);
    }
}

} // namespace

TEST(Boot, KernelsAroundACacheLineAndBeyondTheImage) {
    // Less than a line, exactly one, one byte into the second, and a kernel that unpacks to more
    // than its image takes up.
    for (const uint32_t size : {1, 32, 33, 300'001}) {
        SCOPED_TRACE(size);
        expect_boots(image_of_kernel(sample(size)), sample(size), size);
    }
}

TEST(Boot, KernelThatPackingMakesLarger) {
    Bytes noise(30'000);
    // The default seed gives the same noise in each run. The result type is uint16_t because the
    // standard does not allow a character type here.
    std::ranges::generate(noise, std::independent_bits_engine<std::mt19937, 8, uint16_t>());
    expect_boots(image_of_kernel(noise), noise, 30'000);
}

TEST(Boot, LargestKernel) {
    Bytes kernel = sample(5000);
    // The first sample, the filler and the second sample add up to exactly size_limit.
    kernel.resize(size_limit - 5000, 0x55);
    std::ranges::copy(sample(5000), std::back_inserter(kernel));
    const Image image = image_of_kernel(kernel);
    expect_boots(image, kernel, size_limit);

    // With a dictionary larger than our packer's, the kernel's end is a match from its start.
    const Bytes far_match = liblzma_stream(kernel);
    // A stream at least 1000 bytes shorter shows that liblzma did find the repeated 5000 bytes at
    // the far end.
    ASSERT_LT(far_match.size() + 1000, image.stream().size());
    expect_boots(image_of_stream(far_match), kernel, size_limit);
}

TEST(Boot, LargestBlob) {
    const Bytes stream = liblzma_stream(sample(100));
    // Stub and stream together then fill size_limit to the last byte. What follows the real end of
    // the stream is padding that the loader must not mind.
    const size_t room = size_limit - image_of_stream(stream).stub_size();
    expect_boots(image_of_stream(resized(stream, room)), sample(100), 100);
}

TEST(Boot, LargestTable) {
    const Props props{8, 4, 4};
    // The match would copy 9 bytes from 3 back, but the size of 7 ends it after 4: "abc" and
    // "abca". With lc + lp = 12, the table takes 4 * (1846 + 3145728) = 12590296 bytes.
    const Bytes stream = encode({literals("abc"), match(3, 9)}, 7, props).stream;
    expect_boots(image_of_stream(stream), bytes_of("abcabca"), 7, props);
}

TEST(Boot, DamageThatTheLoaderLetsPass) {
    const Bytes kernel = sample(100);
    const Bytes stream = liblzma_stream(kernel);
    // Built from a sound stream and damaged afterwards, because the build itself refuses such
    // streams.
    const Image good = image_of_stream(stream);
    const struct {
        const char* name;
        Bytes stream;
        uint32_t size;
    } cases[] = {
        {"the size's high half", with_size(stream, 0xFFFFFFFF'00000064), 100},
        {"an early end marker", with_size(stream, 1000), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The kernel is 100 bytes in both cases. After the early end marker the loader still goes
        // by 1000, so the cache pass covers 1031 / 32 = 32 lines.
        expect_boots(with_stream(good, c.stream), kernel, c.size);
    }
}

TEST(Boot, Halts) {
    const Bytes stream = liblzma_stream(sample(100));
    const Bytes longer = with_size(liblzma_stream(sample(2000)), 2001); // needs its every byte
    // One byte shorter than `longer`, so that with_stream() cuts off its last byte in the final
    // case.
    const Image good = image_of_stream(resized(stream, longer.size() - 1));
    const std::string bad_properties = "Incorrect LZMA stream properties!\n\r";
    const std::string bad_size = "Incorrect kernel size!\n\r";
    const std::string data_error = "Decompressing kernel... failed, data error!\n\r";
    // The largest valid properties byte is (4 * 5 + 4) * 9 + 8 = 224, so 225 is the first bad one.
    // `may_unpack` is how many bytes can reach the kernel's place before the error shows: 3
    // literals before a match from 4 back, for instance.
    const struct {
        const char* name;
        Bytes stream;
        std::string reason;
        size_t may_unpack;
    } cases[] = {
        {"properties 225", with_byte(stream, 0, 225), bad_properties, 0},
        {"erased flash", Bytes(stream.size(), 0xFF), bad_properties, 0},
        {"size 0", with_size(stream, 0), bad_size, 0},
        {"size 2^32", with_size(stream, 1ULL << 32), bad_size, 0},
        {"one byte too large", with_size(stream, size_limit + 1), bad_size, 0},
        {"size left open", with_size(stream, UINT64_MAX), bad_size, 0},
        {"match from too far", encode({literals("abc"), match(4, 2)}, 5).stream, data_error, 3},
        {"input one byte short", longer, data_error, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = with_stream(good, c.stream);
        Boot boot(image);
        EXPECT_EQ(boot.outcome.end, End::halted) << boot.outcome.reason;
        std::vector<Event> others;
        // The story has no "#": a boot that halts does no cache operation after startup's sync.
        EXPECT_EQ(boot.story(others), std::string(opening) + c.reason + "\n\rSystem halted!\n\r");
        // The pointer stands behind the 13-byte header in every case, even if the header was
        // refused.
        EXPECT_EQ(boot.board.word(image["payload_next"]), image["payload_stream_start"] + 13);
        // A refused header must leave the table alone too; 31960 is its size for lc + lp = 3.
        boot.expect_no_other_writes(c.may_unpack, c.may_unpack != 0 ? 31960 : 0);
    }
}
