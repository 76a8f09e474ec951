#include "unpack/freestanding/string.h"

// The decoder copies less than 20 bytes with it, and only from a stream that is cut short.
void* memcpy(void* destination, const void* source, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        static_cast<char*>(destination)[i] = static_cast<const char*>(source)[i];
    }
    return destination;
}
