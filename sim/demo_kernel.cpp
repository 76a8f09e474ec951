// A kernel for trying the loader out: it prints the arguments that it was given, and stops.
#include <stdint.h>

#include "console/port.h"
#include "console/print.h"

extern "C" [[noreturn]] void demo_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    console_printf("Demo kernel: a0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
    port_halt();
}
