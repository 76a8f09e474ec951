// The stream behind the stub, read in place through the cursor payload_next and payload_left. The
// build has made sure that it holds a whole header.
#pragma once

#include <stdint.h>

extern "C" {

// Puts the cursor on the stream's first byte.
void payload_open();

uint32_t payload_read_byte();

// Takes the whole header, and sets kernel_size and lc, lp and pb. Fails for bad properties.
[[nodiscard]] bool payload_read_header();

// Decodes the rest of the stream to kernel_load_addr, and leaves the cursor where it is.
[[nodiscard]] bool kernel_unpack();
}
