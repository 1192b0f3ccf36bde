#pragma once
#include <cstddef>

// True when the file can be opened for reading (a folder, or a file held
// without read sharing, counts as missing).
bool fileExists(const char* path);

// The "\StringFileInfo\040904b0\FileVersion" text of the file's version block,
// cut to fit `size`; empty when there is none.
void readFileVersion(const char* path, char* buffer, size_t size);
