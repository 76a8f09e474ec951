// What the console needs from the machine. port.cpp provides it on the target; the host's tests
// link a port of their own that records the accesses.
#pragma once

#include <stdint.h>

// Each call is exactly one 32-bit access to the UART.
uint32_t port_read_line_status();
void port_write_transmit_holding(uint32_t word);

// Stops for good: interrupts are off.
[[noreturn]] void port_halt();
