/* The demo kernel: code and text from its first byte on, and a stack behind them. */

#include "boot/memory_map.h"

ENTRY(demo_start)

SECTIONS
{
    .text KERNEL_ADDRESS : { *(.startup) *(.text .text.* .rodata .rodata.*) }
    demo_stack_top = ALIGN(8) + STACK_SIZE; /* o32 keeps sp on a multiple of 8 */
    /DISCARD/ : { *(*) }
}
