#pragma once
// Writes the sample game under one folder: game-1.85/ (an installed 1.85),
// game-1.91/ (what the patch must make of it) and package/ (the folder that
// `orvpack build` turns into that patch). The same options give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

struct SampleOptions {
    uint64_t seed = 1;
    bool large = false;  // the biggest file near 180 MB instead of a few hundred KB
};

struct SampleSummary {
    size_t gameFiles = 0;
    size_t wholeFiles = 0;
    size_t unchangedDeltas = 0;
    size_t inPlaceDeltas = 0;
    size_t generalDeltas = 0;
    size_t resizedGoingBack = 0;  // general deltas that change the size and copy backwards
    size_t mostPairs = 0;
    uint64_t deltaBytes = 0;
    uint64_t oldGameBytes = 0;
    uint64_t newGameBytes = 0;
    uint64_t wholeBytes = 0;
    uint64_t biggestNewFile = 0;
    std::string biggestNewPath;
};

// Replaces the three folders under `outDir` (nothing else there is touched).
// False with a reason when a file cannot be written or a delta does not come
// out in the form its change calls for.
bool writeSampleGame(const SampleOptions& options, const std::string& outDir, SampleSummary& summary,
                     std::string& error);
