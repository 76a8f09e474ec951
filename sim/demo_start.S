// The demo kernel's first instruction. Like any kernel, it brings its own stack.

#include "boot/cpu.h"

        .set    noreorder

        .section .startup, "ax"
        .globl  demo_start
demo_start:
        la      $sp, demo_stack_top - ARGUMENT_SAVE_AREA
        j       demo_main
         nop
