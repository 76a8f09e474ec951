// Every buffer has exactly its stated size, so the sanitizer sees any access beyond one.
#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "tests/streams.h"
#include "unpack/decoder.h"

namespace {

using Result = std::optional<Bytes>;
constexpr std::nullopt_t data_error = std::nullopt;
// Fills the output before decoding, so that a write behind the reported end can be told apart.
constexpr uint8_t untouched = 0xEE;

// Splits the 13-byte header from the stream, sets up the buffers and decodes. Gives the bytes
// produced, or data_error if the decoder refuses. The properties must be valid, or the expectation
// below fails the test.
Result decode(const Bytes& stream) {
    LzmaProps props{};
    EXPECT_TRUE(lzma_split_props(stream.data(), props));
    // Filled with junk, so a decoder that relied on a cleared table would go wrong.
    std::vector<uint32_t> table(lzma_table_entries(props), 0xDEADBEEF);
    props.table = table.data();

    const Bytes input(stream.begin() + 13, stream.end());
    // The size follows the five property bytes in little-endian order. Three of its eight bytes
    // are used, enough for sizes below 16 MiB.
    Bytes output(stream[5] | stream[6] << 8 | stream[7] << 16, untouched);
    size_t produced = 0;
    if (!lzma_decode(props, input.data(), input.size(), output.data(), output.size(), produced)) {
        return data_error;
    }
    for (const uint8_t byte : std::span(output).subspan(produced)) {
        EXPECT_EQ(byte, untouched);
    }
    // The declared size may exceed what was produced, as with an early end marker, so the result
    // is cut to compare its length as well.
    output.resize(produced);
    return output;
}

Result gives(std::string_view text) {
    return bytes_of(text);
}

} // namespace

// The byte is (pb * 5 + lp) * 9 + lc, which gives 9 * 5 * 5 = 225 valid values. 93, for instance,
// splits into lc 3, lp 0 and pb 2.
TEST(Decoding, PropertiesByte) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // The other four bytes are the largest dictionary size, which must not make a block
        // invalid.
        const uint8_t block[] = {static_cast<uint8_t>(byte), 0xFF, 0xFF, 0xFF, 0xFF};
        LzmaProps props{};
        ASSERT_EQ(lzma_split_props(block, props), byte < 225) << byte;
        if (byte < 225) {
            EXPECT_EQ(std::tuple(props.lc, props.lp, props.pb),
                      std::tuple(byte % 9, byte % 45 / 9, byte / 45));
        }
    }
}

TEST(Decoding, Symbols) {
    const Symbol abc = literals("abc");
    // A match takes its distance, then its length. With abc written, match(3, 9) has room for four
    // more bytes at size 7, which gives abcabca. Repeat distances begin at 1, so a short repeat
    // adds one c and repeat(2) two more. A marker ends the output early without an error, but
    // input that runs out before the size is reached is one.
    const struct {
        const char* name;
        std::vector<Symbol> symbols;
        uint64_t size;
        Result result;
    } cases[] = {
        {"match from the first byte", {abc, match(3, 2)}, 5, gives("abcab")},
        {"match from before it", {abc, match(4, 2)}, 5, data_error},
        {"match from almost the marker's distance", {abc, match(0xFFFFFFFF, 2)}, 5, data_error},
        {"match cut at the size", {abc, match(3, 9)}, 7, gives("abcabca")},
        {"distances start at 1", {abc, short_repeat(), repeat(2)}, 6, gives("abcccc")},
        {"match first", {match(1, 2), abc}, 5, data_error},
        {"repeat first", {repeat(2), abc}, 5, data_error},
        {"short repeat first", {short_repeat(), abc}, 4, data_error},
        {"bad match behind the size", {abc, match(9, 2)}, 3, gives("abc")},
        {"early marker", {abc, end_marker()}, 9, gives("abc")},
        {"marker first", {end_marker()}, 9, gives("")},
        {"marker with a length", {abc, end_marker(9)}, 9, gives("abc")},
        {"marker with a code that is not 0", {abc, end_marker(), abc}, 9, gives("abc")},
        {"no marker and too few symbols", {abc}, 900, data_error},
    };
    for (const auto& c : cases) {
        const Bytes stream = encode(c.symbols, c.size).stream;
        EXPECT_EQ(decode(stream), c.result) << c.name;
    }
}

TEST(Decoding, IndependentEncoder) {
    const Bytes data = sample(100'000);
    const Bytes stream = liblzma_stream(data);
    // The output buffer serves as the dictionary, so the header's dictionary size does not limit
    // distances. A smaller size stops the decoder when the buffer is full. One too large still
    // gives the data, because the end marker stops it first.
    const struct {
        const char* name;
        Bytes stream;
        Result result;
    } cases[] = {
        {"as written", stream, data},
        {"smallest lc, lp and pb", liblzma_stream(data, {0, 0, 0}), data},
        {"first opening byte 0xFF", with_byte(stream, 13, 0xFF), data},
        {"dictionary size 0", with_byte(stream, 3, 0), data},
        {"trailing bytes", resized(stream, stream.size() + 99), data},
        {"smaller size", with_size(stream, 5000), resized(data, 5000)},
        {"larger size", with_size(stream, 100'001), data},
        {"cut short", resized(stream, stream.size() / 2), data_error},
    };
    // Makes sure that byte 3 is the one nonzero byte of the dictionary size, or setting it to 0
    // above would not give a size of 0.
    ASSERT_EQ(Bytes(&stream[1], &stream[5]), (Bytes{0, 0, 0x20, 0})); // a 2 MiB dictionary
    for (const auto& c : cases) {
        // Compared as a plain condition, so a failure prints the case's name and not 100,000 bytes
        // twice.
        EXPECT_TRUE(decode(c.stream) == c.result) << c.name;
    }
}

// liblzma stops at lc + lp = 4. The 0xFF bytes lead to the table's last set of literals.
TEST(Decoding, LargestProperties) {
    // With lc 8 and lp 4 there are 16 * 256 = 4096 literal sets, chosen by position modulo 16 and
    // the previous byte. At position 15, with 0xFF before it, that is set 15 * 256 + 255 = 4095.
    const std::string ones(20, '\xFF');
    const std::vector symbols{literals(ones), literals("abc"), match(3, 4), literals("x")};
    EXPECT_EQ(decode(encode(symbols, 28, {8, 4, 4}).stream), gives(ones + "abcabcax"));
}

// At some lengths the last byte is read just to refill the range decoder after the final symbol.
// Its value then does not matter, but its absence must be an error. Each beginning of the text is
// tried, because the encoder tells which of them end that way.
TEST(Decoding, FinalNormalisationNeedsItsByte) {
    const std::string text = "the range runs low at the end of some of this text's beginnings";
    int normalised = 0;
    for (size_t size = 1; size <= text.size(); ++size) {
        const std::string_view start(text.data(), size);
        const auto [stream, last_byte_only_normalises] = encode({literals(start)}, size);
        EXPECT_EQ(decode(stream), gives(start));
        if (last_byte_only_normalises) {
            ++normalised;
            EXPECT_EQ(decode(with_byte(stream, stream.size() - 1, 0xFF)), gives(start));
            EXPECT_EQ(decode(resized(stream, stream.size() - 1)), data_error) << start;
        }
    }
    // Without one such beginning, the two special checks would never have run.
    EXPECT_GT(normalised, 0);
}

TEST(Decoding, EveryTruncationIsADataError) {
    // One byte too many is asked for, so the stream is needed up to the last byte of its marker.
    const Bytes stream = with_size(liblzma_stream(sample(600)), 601);
    // The whole stream must decode first, so that the errors below come from the cut alone.
    ASSERT_EQ(decode(stream), sample(600));
    // Starts with an empty input behind a complete header, since decode() reads all 13 header
    // bytes.
    for (size_t length = 13; length < stream.size(); ++length) {
        EXPECT_EQ(decode(resized(stream, length)), data_error) << length;
    }
}

// Flips one bit at a time: bit 13, for instance, is 0x20 in byte 1. Some flips may still decode,
// so no result is demanded. What matters are the sanitizer and the check for untouched bytes in
// decode().
TEST(Decoding, NoBitFlipLeadsOutsideTheBuffers) {
    const Bytes stream = liblzma_stream(sample(600));
    int errors = 0;
    for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
        Bytes damaged = stream;
        damaged[bit / 8] ^= static_cast<uint8_t>(1 << bit % 8);
        // decode() expects a valid properties byte, so flips that make it 225 or more are left
        // out.
        if (damaged[0] < 225) {
            errors += decode(damaged) == data_error;
        }
    }
    EXPECT_GT(errors, 0);
}
