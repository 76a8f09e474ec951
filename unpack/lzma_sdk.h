// The installed LZMA SDK's decoder, as we use it. The build also forces this header on the SDK's
// LzmaDec.c, so that the decoder and its glue cannot disagree.
#pragma once

#include <7zVersion.h>

#if MY_VER_MAJOR != 9 || MY_VER_MINOR != 22
#error "The loader needs version 9.22 of the LZMA SDK: point LZMA_SDK at its C sources."
#endif

#define _LZMA_PROB32 // NOLINT(bugprone-reserved-identifier): the SDK's own switch
#include <LzmaDec.h>
