/*
 * Holds kernels, packed streams and finished blobs against the memory map, and throws a Refusal at
 * the first fault it meets. check_stream goes from the cheapest test to the dearest: total size,
 * header, then a full decode into host memory. Each step relies on the ones before it, so their
 * order matters.
 */
#include "image/checks.h"

#include <elf.h>

#include <cstring>
#include <limits>
#include <string>

#include "boot/cpu.h"
#include "boot/memory_map.h"
#include "unpack/decoder.h"

using std::to_string;

namespace {

// The size is stored little-endian behind the properties block, so the loop runs from the header's
// last byte down: 45 23 01 and five zeros give 0x12345. The caller must have made sure that the
// whole header is there.
uint64_t unpacked_size(ByteView stream) {
    uint64_t size = 0;
    for (size_t i = lzma_header_size; i > lzma_props_block_size; --i) {
        size = size << 8 | stream[i - 1];
    }
    // All ones would also fail the range test below, but with a message that does not help the
    // user.
    if (size == std::numeric_limits<uint64_t>::max()) {
        throw Refusal(
            "leaves the unpacked size open, as xz --format=lzma does; give the raw "
            "kernel as KERNEL= instead, or pack it with lzma_alone, which writes the size");
    }
    // This also bounds the buffer that check_stream allocates from the result.
    if (size == 0 || size > MAX_KERNEL_SIZE) {
        throw Refusal("gives an unpacked size of " + to_string(size) +
                      " bytes, but a kernel must have 1 to " + to_string(MAX_KERNEL_SIZE));
    }
    return size;
}

bool is_elf(ByteView kernel) {
    return kernel.size() >= SELFMAG && std::memcmp(kernel.data(), ELFMAG, SELFMAG) == 0;
}

} // namespace

void check_kernel(ByteView kernel) {
    // A kernel of exactly the limit passes: it ends where the loader begins.
    if (kernel.size() > MAX_KERNEL_SIZE) {
        throw Refusal("is too large: a kernel of more than " + to_string(MAX_KERNEL_SIZE) +
                      " bytes would overwrite the running loader");
    }
    if (is_elf(kernel)) {
        throw Refusal("is an ELF file, which cannot run from its first byte; give the raw kernel "
                      "(vmlinux.bin, not vmlinux), as objcopy -O binary makes it");
    }
}

void check_stream(ByteView stream) {
    check_blob(stream); // too large alone is too large behind any stub
    if (stream.size() < lzma_header_size) {
        throw Refusal("is too short to hold the " + to_string(lzma_header_size) +
                      "-byte LZMA header");
    }
    LzmaProps props{};
    // The byte is (pb * 5 + lp) * 9 + lc, hence the limit of 9 * 5 * 5. The settings in
    // pack_kernel, with lc 1, lp 2 and pb 2, give 109.
    if (!lzma_split_props(stream.data(), props)) {
        throw Refusal("is not an LZMA-alone stream: its properties byte is " +
                      to_string(stream[0]) + ", and must be below 225");
    }

    Bytes kernel(unpacked_size(stream));
    std::vector<uint32_t> table(lzma_table_entries(props));
    props.table = table.data();
    const ByteView data = stream.subspan(lzma_header_size);
    size_t produced = 0;
    if (!lzma_decode(props, data.data(), data.size(), kernel.data(), kernel.size(), produced)) {
        throw Refusal("is damaged or cut short: decoding ends in a data error before its " +
                      to_string(kernel.size()) + " bytes are out");
    }
    // The decoder can succeed with fewer bytes than the header promised, so its count is compared
    // too.
    if (produced != kernel.size()) {
        throw Refusal("has an early end marker, after " + to_string(produced) + " of its " +
                      to_string(kernel.size()) + " bytes");
    }
    if (is_elf(kernel)) {
        throw Refusal("unpacks to an ELF file, which cannot run from its first byte; pack the raw "
                      "kernel (vmlinux.bin, not vmlinux), as objcopy -O binary makes it");
    }
}

void check_blob(ByteView blob) {
    static_assert(MAX_BLOB_SIZE % CACHE_LINE_SIZE == 0,
                  "startup rounds its copy up to a whole line, which must not cross the limit");
    if (blob.size() > MAX_BLOB_SIZE) {
        throw Refusal("is too large: packed and with the loader it is more than " +
                      to_string(MAX_BLOB_SIZE) +
                      " bytes, so the image would overlap the place that it moves itself to");
    }
}
