#pragma once
// The FileVersion text of an executable, read the way the patcher's start-up
// asks Windows for it: the string "\StringFileInfo\040904b0\FileVersion" of
// the version resource. Portable: works over the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

// False with the reason when the file has no readable version resource or no
// such string; `version` then stays empty.
bool readFileVersionText(const uint8_t* image, size_t size, std::string& version, std::string& error);
