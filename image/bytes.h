// What the image tool's steps have in common. A step that refuses its input throws a Refusal.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// The text is the rest of a sentence that begins with the name of the user's file.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};
