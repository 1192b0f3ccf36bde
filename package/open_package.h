#pragma once
#include <windows.h>

#include <cstdint>

// Finds the package in the mapped image of the program's own file. On entry
// `view` is the view base; it is replaced by the resource section's start once
// that is found. `ntHeaders` is written once the PE headers are found. Returns
// the type-10 directory, or null after showing what is wrong in an error box.
const uint8_t* openPackage(HINSTANCE instance, const uint8_t*& view, uint32_t viewSize, const uint8_t*& ntHeaders);
