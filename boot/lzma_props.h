#pragma once

#include <stdint.h>

// What decoding a stream takes besides its bytes. The header's dictionary size is not among it: the
// output is the dictionary.
struct LzmaProps {
    uint32_t lc; // literal context bits, 0 to 8
    uint32_t lp; // literal position bits, 0 to 4
    uint32_t pb; // position bits, 0 to 4
    uint32_t* table;
};
