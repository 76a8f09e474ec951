#include "tests/streams.h"

#include <lzma.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// The format's range coder. A probability is looked up by name, so that nothing here shares the
// decoder's idea of its table.
class RangeEncoder {
public:
    using Context = std::tuple<std::string, uint32_t, uint32_t>;

    void bit(const Context& context, uint32_t value) {
        uint32_t& probability = probabilities_.try_emplace(context, 1024).first->second;
        const uint32_t bound = (range_ >> 11) * probability;
        if (value == 0) {
            narrow(0, bound);
            probability += (2048 - probability) >> 5;
        } else {
            narrow(bound, range_ - bound);
            probability -= probability >> 5;
        }
    }

    void direct_bit(uint32_t value) { narrow(value == 0 ? 0 : range_ >> 1, range_ >> 1); }

    void tree(const std::string& name, uint32_t set, uint32_t bits, uint32_t value,
              bool low_bit_first = false) {
        uint32_t node = 1;
        for (uint32_t i = 0; i < bits; ++i) {
            const uint32_t next = value >> (low_bit_first ? i : bits - 1 - i) & 1;
            bit({name, set, node}, next);
            node = node * 2 + next;
        }
    }

    Bytes low = Bytes(5); // the interval's start, as one big-endian number: the coder's output
    bool just_normalised = false;

private:
    void narrow(uint64_t skip, uint32_t range) {
        for (auto byte = low.rbegin(); skip != 0; ++byte, skip >>= 8) {
            skip += *byte;
            *byte = static_cast<uint8_t>(skip);
        }
        range_ = range;
        just_normalised = range_ < 1 << 24;
        if (just_normalised) {
            range_ <<= 8;
            low.push_back(0);
        }
    }

    std::map<Context, uint32_t> probabilities_;
    uint32_t range_ = 0xFFFFFFFF;
};

class SymbolEncoder {
public:
    explicit SymbolEncoder(Props props) : props_(props) {}

    void put(const Symbol& symbol) {
        if (symbol.kind == Symbol::Kind::literals) {
            std::ranges::for_each(symbol.text, [this](uint8_t byte) { literal(byte); });
            return;
        }
        const bool after_literal = state_ < 7;
        coder.bit({"is match", state_, position(props_.pb)}, 1);
        coder.bit({"is repeat", state_, 0}, symbol.kind != Symbol::Kind::match);
        if (symbol.kind == Symbol::Kind::match) {
            length("match length", symbol.length);
            distance(symbol.distance, symbol.length);
            state_ = after_literal ? 7 : 10;
        } else {
            coder.bit({"is older distance", state_, 0}, 0);
            coder.bit({"is long", state_, position(props_.pb)}, symbol.length != 0);
            if (symbol.length != 0) {
                length("repeat length", symbol.length);
            }
            state_ = !after_literal ? 11 : symbol.length != 0 ? 8 : 9;
        }
        for (uint32_t i = 0; i < std::max(symbol.length, 1U); ++i) {
            output_.push_back(back(distance_));
        }
    }

    RangeEncoder coder;

private:
    uint32_t position(uint32_t bits) const {
        return static_cast<uint32_t>(output_.size()) % (1U << bits);
    }

    uint8_t back(uint64_t distance) const {
        return distance <= output_.size() ? output_[output_.size() - distance] : 0;
    }

    void literal(uint8_t byte) {
        coder.bit({"is match", state_, position(props_.pb)}, 0);
        const uint32_t set = position(props_.lp) << props_.lc | back(1) >> (8 - props_.lc);
        bool matching = state_ >= 7; // after a match, the byte that would have come next guides
        uint32_t node = 1;
        for (int i = 7; i >= 0; --i) {
            const uint32_t next = byte >> i & 1;
            const uint32_t guide = back(distance_) >> i & 1;
            coder.bit({"literal", set, matching ? (1 + guide) << 8 | node : node}, next);
            matching = matching && next == guide;
            node = node * 2 + next;
        }
        state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
        output_.push_back(byte);
    }

    void length(const std::string& name, uint32_t value) {
        coder.bit({name + " is over 9", 0, 0}, 0);
        coder.tree(name, position(props_.pb), 3, value - 2);
    }

    void distance(uint64_t value, uint32_t match_length) {
        distance_ = value;
        const auto code = static_cast<uint32_t>(value - 1);
        const uint32_t low_bits = code < 4 ? 0 : std::bit_width(code) - 2;
        const uint32_t slot = 2 * low_bits + (code >> low_bits);
        coder.tree("slot", std::min(match_length - 2, 3U), 6, slot);
        if (slot < 14) {
            coder.tree("low bits", slot, low_bits, code, true);
            return;
        }
        for (uint32_t i = low_bits - 1; i >= 4; --i) {
            coder.direct_bit(code >> i & 1);
        }
        coder.tree("align", 0, 4, code, true);
    }

    Props props_;
    uint32_t state_ = 0;
    uint64_t distance_ = 1;
    Bytes output_;
};

} // namespace

Bytes bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

Bytes sample(size_t size) {
    std::minstd_rand random;
    Bytes bytes;
    while (bytes.size() < size) {
        bytes.push_back(static_cast<uint8_t>(random()));
        if (random() % 4 == 0) {
            const size_t distance = 1 + random() % bytes.size();
            for (size_t length = random() % 24; length > 0; --length) {
                bytes.push_back(bytes[bytes.size() - distance]);
            }
        }
    }
    bytes.resize(size);
    return bytes;
}

Bytes liblzma_stream(const Bytes& data, Props props) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 2);
    options.dict_size = std::max(options.dict_size, static_cast<uint32_t>(data.size()));
    options.lc = props.lc;
    options.lp = props.lp;
    options.pb = props.pb;

    Bytes stream(data.size() * 2 + 64);
    lzma_stream encoder = LZMA_STREAM_INIT;
    const lzma_ret opened = lzma_alone_encoder(&encoder, &options);
    encoder.next_in = data.data();
    encoder.avail_in = data.size();
    encoder.next_out = stream.data();
    encoder.avail_out = stream.size();
    if (opened != LZMA_OK || lzma_code(&encoder, LZMA_FINISH) != LZMA_STREAM_END) {
        throw std::runtime_error("liblzma cannot make this stream");
    }
    stream.resize(encoder.total_out);
    lzma_end(&encoder);
    return with_size(stream, data.size());
}

Encoded encode(const std::vector<Symbol>& symbols, uint64_t size, Props props) {
    SymbolEncoder encoder(props);
    for (const Symbol& symbol : symbols) {
        encoder.put(symbol);
    }
    Bytes stream(13); // with a dictionary size of 0
    stream[0] = static_cast<uint8_t>((props.pb * 5 + props.lp) * 9 + props.lc);
    stream.insert(stream.end(), encoder.coder.low.begin(), encoder.coder.low.end());
    return {with_size(stream, size), encoder.coder.just_normalised};
}

Bytes with_byte(Bytes stream, size_t offset, uint8_t value) {
    stream.at(offset) = value;
    return stream;
}

Bytes with_size(Bytes stream, uint64_t size) {
    for (size_t i = 0; i < 8; ++i) {
        stream.at(5 + i) = static_cast<uint8_t>(size >> 8 * i);
    }
    return stream;
}

Bytes resized(Bytes stream, size_t length) {
    stream.resize(length, 0xA5);
    return stream;
}
