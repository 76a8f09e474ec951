// The console's port on the host.
#pragma once

#include <string>

struct RecordingPort {
    unsigned busy_reads = 0; // after each write
    unsigned busy_reads_left = 0;

    std::string accesses{}; // "." a busy read, "r" a ready one, "(41)" a write
    std::string line{};     // the bytes sent
};

extern RecordingPort port;

// Thrown in place of the endless loop.
struct Halted {};
