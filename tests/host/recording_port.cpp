#include "tests/host/recording_port.h"

#include <sstream>

#include "console/port.h"

RecordingPort port;

// Every other bit says the opposite of the one that counts.
uint32_t port_read_line_status() {
    if (port.busy_reads_left > 0) {
        --port.busy_reads_left;
        port.accesses += '.';
        return ~uint32_t{0x20};
    }
    port.accesses += 'r';
    return 0x20;
}

void port_write_transmit_holding(uint32_t word) {
    port.accesses += (std::ostringstream() << '(' << std::hex << word << ')').str();
    port.line += static_cast<char>(word);
    port.busy_reads_left = port.busy_reads;
}

void port_halt() {
    throw Halted();
}
