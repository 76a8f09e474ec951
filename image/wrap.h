#pragma once

#include "image/bytes.h"

// The file that the boot monitor takes: a big-endian MIPS executable whose one segment is the blob,
// at the load address and entered at its first byte. Nothing in it tells of the link address.
Bytes wrap_blob(ByteView blob);
