#include "console/output.h"

#include "console/port.h"

namespace {

constexpr uint32_t transmit_holding_empty = 0x20;

void wait_until_empty() {
    while ((port_read_line_status() & transmit_holding_empty) == 0) {
    }
}

} // namespace

void console_putc(int32_t c) {
    wait_until_empty();
    port_write_transmit_holding(static_cast<uint32_t>(c));
    wait_until_empty(); // a halt or the kernel may come next
}

void console_write(uint32_t /*context*/, const char* buffer, int32_t length) {
    if (length == 1 && buffer[0] == '\0') {
        return;
    }
    for (; length > 0; --length) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): the sign is meant to be extended
        const int32_t c = static_cast<int8_t>(*buffer++);
        console_putc(c);
        if (c == '\n') {
            console_putc('\r');
        }
    }
}
