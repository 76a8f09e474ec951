// The loader's fixed addresses and sizes. Plain macros, because assembly, the link scripts, C++ and
// the host tools all read them. The addresses that follow from these are in loader.lds.
#pragma once

// Where the kernel is unpacked and entered.
#define KERNEL_ADDRESS 0x80060000

// Where the boot monitor puts the blob: the kernel is written over the image that carried it.
#define LOAD_ADDRESS KERNEL_ADDRESS

// Where the blob moves itself, and the only place where anything but startup can run.
#define LINK_ADDRESS 0x81800000

// The kernel must end below the running loader.
#define MAX_KERNEL_SIZE (LINK_ADDRESS - KERNEL_ADDRESS)

// startup runs from the source of its copy, so the source must end below the destination.
#define MAX_BLOB_SIZE (LINK_ADDRESS - LOAD_ADDRESS)

#define STACK_SIZE 0x2000
