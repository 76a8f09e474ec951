// The limits that the loader relies on. Each check returns, or throws a Refusal.
#pragma once

#include "image/bytes.h"

void check_kernel(ByteView kernel);

// Decodes the stream as the loader will.
void check_stream(ByteView stream);

void check_blob(ByteView blob);
