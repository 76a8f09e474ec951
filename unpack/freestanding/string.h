// All that the SDK's decoder wants of a C library. On the include path for the target only.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* memcpy(void* destination, const void* source, size_t length);

#ifdef __cplusplus
}
#endif
