#pragma once
// The game executable of the sample game: a small PE32 GUI program that exits
// with 0 when run, whose version block names its version ("1.85") as
// FileVersion under \StringFileInfo\040904b0, and which carries `dataSize`
// bytes of read-only data so that it weighs what a game executable weighs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sample_game/sample_random.h"

std::vector<uint8_t> buildGameExecutable(int major, int minor, size_t dataSize, SampleRandom rng);

// The VS_VERSIONINFO block of that executable, on its own for the tests.
std::vector<uint8_t> buildVersionBlock(int major, int minor);
