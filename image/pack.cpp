#include "image/pack.h"

#include <LzmaEnc.h>

#include <cstdlib>
#include <string>

#include "unpack/decoder.h"

namespace {

CLzmaEncProps encoder_settings() {
    CLzmaEncProps settings;
    LzmaEncProps_Init(&settings);
    settings.lc = 1;
    settings.lp = 2; // lp and pb: MIPS instructions repeat every four bytes
    settings.pb = 2;
    settings.dictSize = 8 << 20;
    settings.fb = 128; // the longest match worth weighing, as the SDK's own packer has it
    return settings;
}

} // namespace

Bytes pack_kernel(ByteView kernel) {
    const CLzmaEncProps settings = encoder_settings();
    ISzAlloc heap{[](void*, size_t size) { return std::malloc(size); },
                  [](void*, void* block) { std::free(block); }};

    SizeT block_size = lzma_props_block_size;
    SizeT data_size = kernel.size() * 2 + 128; // even noise grows by less than 2%
    Bytes stream(lzma_header_size + data_size);
    const SRes result =
        LzmaEncode(&stream[lzma_header_size], &data_size, kernel.data(), kernel.size(), &settings,
                   stream.data(), &block_size, /*writeEndMark=*/0, nullptr, &heap, &heap);
    if (result != SZ_OK) {
        throw Refusal("cannot be packed: the encoder reports error " + std::to_string(result));
    }
    stream.resize(lzma_header_size + data_size);

    uint64_t size = kernel.size();
    for (size_t i = lzma_props_block_size; i < lzma_header_size; ++i, size >>= 8) {
        stream[i] = static_cast<uint8_t>(size);
    }
    return stream;
}
