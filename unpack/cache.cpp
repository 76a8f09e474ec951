#include "unpack/cache.h"

#include "boot/cpu.h"
#include "boot/globals.h"

namespace {

template <int operation>
void cache(uint32_t address) {
    asm volatile("cache %0, 0(%1)" : : "i"(operation), "r"(address) : "memory");
}

} // namespace

void kernel_cache_flush() {
    const uint32_t first = kernel_load_addr & ~uint32_t{CACHE_LINE_SIZE - 1};
    const uint32_t end = kernel_load_addr + kernel_size;
    for (uint32_t line = first; line < end; line += CACHE_LINE_SIZE) {
        cache<HIT_WRITEBACK_INV_D>(line);
        cache<HIT_INVALIDATE_I>(line);
    }
}
