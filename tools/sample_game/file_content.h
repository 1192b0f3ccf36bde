#pragma once
// The bytes of the sample game's files: a file as 1.85 has it, and what 1.91
// makes of it.
#include <cstdint>
#include <vector>

#include "tools/sample_game/game_layout.h"
#include "tools/sample_game/sample_random.h"

using Bytes = std::vector<uint8_t>;

// The file's 1.85 bytes, `file.size` of them, shaped by its kind of content.
Bytes makeOldContent(const GameFile& file, SampleRandom& rng);

// The 1.91 bytes, made from the 1.85 bytes as `file.change` says. `large`
// lets a rearranged file move and insert bigger parts.
Bytes makeNewContent(const GameFile& file, const Bytes& old, SampleRandom& rng, bool large);

// A whole file of the "ALL" group at one version (minor 85 or 91). The game
// executable is made by buildGameExecutable instead.
Bytes makeWholeContent(const WholeFile& file, int minor, SampleRandom rng);
