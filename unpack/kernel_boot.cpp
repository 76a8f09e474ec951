// The loader's main sequence. startup jumps here at the link address, with a stack, zeroed
// variables, interrupts off, and the boot monitor's a0-a3. Nothing is there to return to.
#include <stdint.h>

#include "boot/globals.h"
#include "boot/memory_map.h"
#include "console/port.h"
#include "console/print.h"
#include "unpack/cache.h"
#include "unpack/payload.h"

// The caller has printed the reason.
extern "C" [[noreturn]] void system_halt() {
    console_printf("\nSystem halted!\n");
    port_halt();
}

namespace {

// As kernel_boot's last step this is a tail call, which releases the frame and jumps through t9.
// Neither function is [[noreturn]] for that reason: GCC would make it a plain call.
void kernel_enter(uint32_t entry, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    using Kernel = void(uint32_t, uint32_t, uint32_t, uint32_t);
    reinterpret_cast<Kernel*>(entry)(a0, a1, a2, a3);
}

} // namespace

extern "C" void kernel_boot(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    console_printf("\n\nVintrel kernel loader for AR7XXX/AR9XXX\n");
    console_printf("Self-extracting image\n");

    kernel_load_addr = KERNEL_ADDRESS;
    payload_open();
    if (!payload_read_header()) {
        console_printf("Incorrect LZMA stream properties!\n");
        system_halt();
    }
    // The build writes no such size, but bad flash can, and the decoder would overwrite us.
    if (kernel_size == 0 || kernel_size > MAX_KERNEL_SIZE) {
        console_printf("Incorrect kernel size!\n");
        system_halt();
    }

    console_printf("Decompressing kernel... ");
    if (!kernel_unpack()) {
        console_printf("failed, ");
        console_printf("data error!\n");
        system_halt();
    }
    console_printf("done!\n");

    const uint32_t entry = kernel_load_addr;
    kernel_cache_flush();
    console_printf("Starting kernel at %08x...\n\n", entry);
    kernel_enter(entry, a0, a1, a2, a3);
}
