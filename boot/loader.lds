/* The blob at its link address, and the memory behind it. Goes through the preprocessor. */

#include "boot/cpu.h"
#include "boot/memory_map.h"

ENTRY(startup)

PHDRS
{
    blob      PT_LOAD FLAGS(5); /* read and executed */
    variables PT_LOAD FLAGS(6); /* read and written */
}

SECTIONS
{
    . = LINK_ADDRESS;

    /* The assembler aligns each file's code to 16 bytes, which only makes gaps. */
    .text : SUBALIGN(4) {
        *(.startup)
        *(.text .text.*)
    } :blob

    .rodata : {
        *(.rodata.end_of_output)
        *(.rodata.fatal_message)
        *(.rodata .rodata.*)
        . = ALIGN(4); /* the stub is whole words */
    }

    .stream : {
        payload_stream_start = .;
        KEEP(*(.stream))
        payload_stream_end = .;
    }

    /* The blob ends here. startup copies and flushes up to globals_start, in whole cache lines. */
    .bss ALIGN(CACHE_LINE_SIZE) (NOLOAD) : {
        globals_start = .;
        *(.bss.payload_left)
        *(.bss.payload_next)
        *(.bss.lzma_props)
        *(.bss.kernel_size)
        *(.bss.kernel_load_addr)
        *(.bss .bss.* .sbss .sbss.* COMMON)
        globals_end = .;
    } :variables

    stack_top = globals_end + STACK_SIZE;
    lzma_workspace = stack_top;

    /* For a debugger; none of it is in the blob. */
    .debug_abbrev   0 : { *(.debug_abbrev) }
    .debug_aranges  0 : { *(.debug_aranges) }
    .debug_frame    0 : { *(.debug_frame) }
    .debug_info     0 : { *(.debug_info) }
    .debug_line     0 : { *(.debug_line) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_str      0 : { *(.debug_str) }

    /* The toolchain's notes to an operating system, and to itself. */
    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .mdebug.* .gnu.attributes .comment .note.*) }

    /* These three must stay empty. KEEP holds everything of our own against --gc-sections, which
       is there to prune the SDK, so that a mistake fails the link even before it is used. */
    .init_array (NOLOAD) : { *(.init_array* .ctors*) }
    .data       (NOLOAD) : { *(.data .data.* .sdata .sdata.*) }
    .stray      (NOLOAD) : { KEEP(EXCLUDE_FILE(*LzmaDec.o) *(*)) *(*) }
}

ASSERT(startup == LINK_ADDRESS, "startup must be the blob's first byte")
ASSERT(LINK_ADDRESS % CACHE_LINE_SIZE == 0, "startup's cache pass must begin on a whole line")
ASSERT(SIZEOF(.stream) > 0, "the blob must carry a stream")
ASSERT(globals_end - globals_start == 32, "the loader has room for eight global words")
ASSERT(SIZEOF(.init_array) == 0, "nothing runs static constructors")
ASSERT(SIZEOF(.data) == 0, "the image carries no writable data")
ASSERT(SIZEOF(.stray) == 0, "a stray section has no place in the layout: see .stray in loader.map")
