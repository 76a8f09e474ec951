// The glue to the LZMA SDK's decoder. It touches nothing but its arguments, so the build runs the
// same code on the host to check a stream.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "boot/lzma_props.h"

// A stream opens with the properties block (the properties byte, then a dictionary size) and the
// unpacked size (64 bits, little-endian). The range-coded data follows.
constexpr size_t lzma_props_block_size = 5;
constexpr size_t lzma_header_size = lzma_props_block_size + 8;

// Sets lc, lp and pb from a properties block. Fails for a properties byte of 225 or more.
[[nodiscard]] bool lzma_split_props(const uint8_t* block, LzmaProps& props);

// How many entries `props.table` must have room for.
constexpr size_t lzma_table_entries(const LzmaProps& props) {
    return 1846 + (size_t{768} << (props.lc + props.lp));
}

// Decodes range-coded data until `output_size` bytes are out or the end marker comes. It fails in
// two cases only: the input runs out, or a match reaches back before the first byte of output.
// Success sets `produced`, which is less than `output_size` after an early marker.
[[nodiscard]] bool lzma_decode(const LzmaProps& props, const uint8_t* input, size_t input_size,
                               uint8_t* output, size_t output_size, size_t& produced);
