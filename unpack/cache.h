#pragma once

// Makes both caches coherent over the kernel_size bytes at kernel_load_addr. The decoder wrote them
// through the data cache, to addresses from which the instruction cache has fetched startup.
extern "C" void kernel_cache_flush();
