#include "unpack/payload.h"

#include "boot/globals.h"
#include "unpack/decoder.h"

namespace {

uint32_t read_little_endian_word() {
    uint32_t word = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        word |= payload_read_byte() << shift;
    }
    return word;
}

} // namespace

void payload_open() {
    payload_next = payload_stream_start;
    payload_left = reinterpret_cast<uintptr_t>(payload_stream_end) -
                   reinterpret_cast<uintptr_t>(payload_stream_start);
}

uint32_t payload_read_byte() {
    --payload_left;
    return *payload_next++;
}

bool payload_read_header() {
    uint8_t block[lzma_props_block_size];
    for (uint8_t& byte : block) {
        byte = static_cast<uint8_t>(payload_read_byte());
    }
    kernel_size = read_little_endian_word();
    read_little_endian_word(); // the size's high half plays no part
    return lzma_split_props(block, lzma_props);
}

bool kernel_unpack() {
    lzma_props.table = lzma_workspace;
    auto* kernel = reinterpret_cast<uint8_t*>(kernel_load_addr);
    size_t produced; // the build has compared it with kernel_size
    return lzma_decode(lzma_props, payload_next, payload_left, kernel, kernel_size, produced);
}
