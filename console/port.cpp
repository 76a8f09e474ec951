// The SoC's 16550-compatible UART, used as the boot monitor left it: set up and ready to transmit.
#include "console/port.h"

namespace {

// Through KSEG1, so that every access reaches the device, in order, whatever the caches hold.
constexpr uintptr_t uart_base = 0xB8020000;

enum class Register : uintptr_t { transmit_holding = 0x00, line_status = 0x14 };

volatile uint32_t& uart(Register offset) {
    return *reinterpret_cast<volatile uint32_t*>(uart_base + static_cast<uintptr_t>(offset));
}

} // namespace

uint32_t port_read_line_status() {
    return uart(Register::line_status);
}

void port_write_transmit_holding(uint32_t word) {
    uart(Register::transmit_holding) = word;
}

void port_halt() {
    for (;;) {
        asm volatile(""); // C++ lets a compiler drop an endless loop that has no effect
    }
}
