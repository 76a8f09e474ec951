// LZMA streams for the tests: from liblzma where it can make them, symbol by symbol where not.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view text);

// Repeatable bytes with literals, and matches both near and far, for an encoder to find.
Bytes sample(size_t size);

struct Props {
    uint32_t lc = 1;
    uint32_t lp = 2;
    uint32_t pb = 2;
};

// A whole stream, with the real size in its header and an end marker behind the data. Its matches
// may reach back over all of the data.
Bytes liblzma_stream(const Bytes& data, Props props = {});

struct Symbol {
    enum class Kind { literals, match, repeat, short_repeat };

    Kind kind;
    std::string_view text{};
    uint64_t distance = 0; // 1 is the byte just written
    uint32_t length = 0;   // 2 to 9
};

inline Symbol literals(std::string_view text) {
    return {Symbol::Kind::literals, text};
}
inline Symbol match(uint64_t distance, uint32_t length) {
    return {Symbol::Kind::match, {}, distance, length};
}
inline Symbol repeat(uint32_t length) {
    return {Symbol::Kind::repeat, {}, 0, length};
}
inline Symbol short_repeat() {
    return {Symbol::Kind::short_repeat};
}
inline Symbol end_marker(uint32_t length = 2) {
    return match(uint64_t{1} << 32, length);
}

struct Encoded {
    Bytes stream;
    bool last_byte_only_normalises; // no symbol depends on it, but the range coder takes it
};

// A whole stream whose header claims `size`, with no spare byte at its end. Symbols need not be
// legal.
Encoded encode(const std::vector<Symbol>& symbols, uint64_t size, Props props = {});

// Damage.
Bytes with_byte(Bytes stream, size_t offset, uint8_t value);
Bytes with_size(Bytes stream, uint64_t size);
Bytes resized(Bytes stream, size_t length); // cut, or padded with 0xA5
