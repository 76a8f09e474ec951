#include "unpack/decoder.h"

#include "unpack/lzma_sdk.h"

namespace {

// The range coder takes this many bytes before it yields anything.
constexpr size_t opening_size = 5;

// The SDK refuses a match from beyond the dictionary size; ours is all the output so far.
constexpr UInt32 unlimited_dictionary = 0xFFFFFFFF;

// What remainLen holds after the end marker: kMatchSpecLenStart, private to LzmaDec.c.
constexpr unsigned end_marker_seen = 274;

// True when decoding has come to a good end.
bool feed(CLzmaDec& decoder, const uint8_t* input, SizeT size) {
    // LZMA_FINISH_ANY: stop when the output is full, even inside a match, whatever comes next.
    ELzmaStatus status;
    const SRes result =
        LzmaDec_DecodeToDic(&decoder, decoder.dicBufSize, input, &size, LZMA_FINISH_ANY, &status);

    // The SDK calls the marker an error unless the range coder's code has come down to zero.
    return decoder.remainLen == end_marker_seen ||
           (result == SZ_OK && status != LZMA_STATUS_NEEDS_MORE_INPUT);
}

} // namespace

bool lzma_split_props(const uint8_t* block, LzmaProps& props) {
    CLzmaProps split;
    if (LzmaProps_Decode(&split, block, lzma_props_block_size) != SZ_OK) {
        return false;
    }
    props.lc = split.lc;
    props.lp = split.lp;
    props.pb = split.pb;
    return true;
}

bool lzma_decode(const LzmaProps& props, const uint8_t* input, size_t input_size, uint8_t* output,
                 size_t output_size, size_t& produced) {
    if (input_size < opening_size) {
        return false;
    }

    CLzmaDec decoder;
    decoder.prop = {props.lc, props.lp, props.pb, unlimited_dictionary};
    decoder.probs = props.table;
    decoder.dic = output;
    decoder.dicBufSize = output_size;
    LzmaDec_Init(&decoder);

    // The range coder's first byte carries no information, but the SDK insists on zero. It takes
    // ours in that byte's place, and can only ask for more.
    const uint8_t zero = 0;
    feed(decoder, &zero, 1);

    const bool ok = feed(decoder, input + 1, input_size - 1);
    produced = decoder.dicPos;
    return ok;
}
