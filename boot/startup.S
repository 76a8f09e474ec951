// The image's first instruction. The boot monitor enters it in kernel mode, at any word-aligned
// address whose blob does not overlap the link address's. There is no stack yet.
//
// It writes t0-t3, ra and sp only: a0-a3 belong to the kernel. Every branch but the last is
// relative. An instruction that is indented one step further stands in a delay slot.

#include "boot/cpu.h"
#include "boot/memory_map.h"

#define STATUS_MODE (STATUS_IE | STATUS_EXL | STATUS_ERL | STATUS_KSU)

        .set    noreorder
        .set    noat

        .section .startup, "ax"
        .globl  startup
        .ent    startup
startup:
        // No watchpoint, no pending software interrupt.
        mtc0    $zero, CP0_WATCH_LO
        mtc0    $zero, CP0_WATCH_HI
        mtc0    $zero, CP0_CAUSE

        // Kernel mode with interrupts off, from here to the kernel.
        mfc0    $t0, CP0_STATUS
        li      $t1, STATUS_CU0 | STATUS_MODE
        or      $t0, $t0, $t1
        xori    $t0, $t0, STATUS_MODE
        mtc0    $t0, CP0_STATUS
        ehb

        // KSEG0 goes through the caches.
        mfc0    $t0, CP0_CONFIG
        li      $t1, ~CONFIG_K0
        and     $t0, $t0, $t1
        ori     $t0, $t0, CONFIG_K0_WRITE_BACK
        mtc0    $t0, CP0_CONFIG
        nop

        // Writing Compare also withdraws a pending timer interrupt.
        mtc0    $zero, CP0_COUNT
        mtc0    $zero, CP0_COMPARE
        ehb

        // t0 = where we run, less where we are linked.
        la      $t0, .Lhere
        bal     .Lhere
         nop
.Lhere:
        subu    $t0, $ra, $t0

        la      $t2, globals_start
        beqz    $t0, .Lzero_globals
         nop

        // Move the blob: t0 is the source, t1 the destination.
        li      $t1, LINK_ADDRESS
        addu    $t0, $t1, $t0
.Lcopy_word:
        lw      $t3, 0($t0)
        sw      $t3, 0($t1)
        addiu   $t1, $t1, 4
        slt     $t3, $t1, $t2
        bnez    $t3, .Lcopy_word
         addiu  $t0, $t0, 4

        // The copy is about to be executed. The link script keeps both bounds on whole lines.
        li      $t1, LINK_ADDRESS
.Lflush_line:
        beq     $t1, $t2, .Lflushed
         nop
        cache   HIT_WRITEBACK_INV_D, 0($t1)
        cache   HIT_INVALIDATE_I, 0($t1)
        b       .Lflush_line
         addiu  $t1, $t1, CACHE_LINE_SIZE
.Lflushed:
        sync

.Lzero_globals:
        la      $t3, globals_end
.Lzero_word:
        beq     $t2, $t3, .Lenter
         nop
        sw      $zero, 0($t2)
        b       .Lzero_word
         addiu  $t2, $t2, 4

.Lenter:
        la      $sp, stack_top - ARGUMENT_SAVE_AREA
        la      $t0, kernel_boot
        jr      $t0
         nop
        .end    startup
