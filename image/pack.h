#pragma once

#include "image/bytes.h"

// Packs a raw kernel into an LZMA-alone stream, with its real size in the header and no end marker.
Bytes pack_kernel(ByteView kernel);
