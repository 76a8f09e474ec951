// All that the loader keeps at fixed addresses. loader.lds places it, and startup has zeroed the
// variables by the time any C++ runs.
#pragma once

#include <stdint.h>

#include "boot/lzma_props.h"

extern "C" {

extern const uint8_t payload_stream_start[];
extern const uint8_t payload_stream_end[];
extern uint32_t lzma_workspace[];

extern uint32_t payload_left;       // stream bytes not yet taken
extern const uint8_t* payload_next; // the first of them
extern LzmaProps lzma_props;
extern uint32_t kernel_size;      // unpacked, in bytes
extern uint32_t kernel_load_addr; // where it is unpacked and entered
}
