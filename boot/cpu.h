// Names for what the loader uses of a MIPS32 CPU, for assembly, the link script and C++ alike.
#pragma once

#define CP0_COUNT $9
#define CP0_COMPARE $11
#define CP0_STATUS $12
#define CP0_CAUSE $13
#define CP0_CONFIG $16
#define CP0_WATCH_LO $18
#define CP0_WATCH_HI $19

#define STATUS_IE 0x01
#define STATUS_EXL 0x02
#define STATUS_ERL 0x04
#define STATUS_KSU 0x18
#define STATUS_CU0 0x10000000

#define CONFIG_K0 0x7
#define CONFIG_K0_WRITE_BACK 0x3

// The same in both caches of every 24K and 74K core, so it is never asked of the CPU.
#define CACHE_LINE_SIZE 32
#define HIT_INVALIDATE_I 0x10
#define HIT_WRITEBACK_INV_D 0x15

// The o32 convention has a caller leave room above sp for its callee's a0-a3.
#define ARGUMENT_SAVE_AREA 16
