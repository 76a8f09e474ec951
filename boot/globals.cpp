/*
 * Gives storage to the loader's shared variables, without initial values.
 */
#include "boot/globals.h"

uint32_t payload_left;
const uint8_t* payload_next;
LzmaProps lzma_props;
uint32_t kernel_size;
uint32_t kernel_load_addr;
