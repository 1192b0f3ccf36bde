#pragma once
// Chooses the copies and literal runs of a delta so that the format spends the
// fewest bytes, given the longest match at each position. Every pair is
// copyCount and addCount; a copy adds copyOffset, a literal run adds
// addPosition and its bytes. So a copy costs 12 bytes (its two fields and the
// addCount of 0 that closes its pair, or that a literal run after it reuses),
// a literal run after a copy 4 bytes plus its length, and a literal run at the
// very start 12 plus its length (a pair of its own with copyCount 0). A copy
// shorter than that becomes part of a literal run, and literal runs that touch
// are one run. Portable and deterministic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/delta_format.h"

constexpr int32_t kCopyCost = 3 * int32_t(kDeltaFieldSize);
constexpr int32_t kRunAfterCopyCost = int32_t(kDeltaFieldSize);
constexpr int32_t kRunAtStartCost = 3 * int32_t(kDeltaFieldSize);

struct DeltaPiece {
    bool copy;
    uint32_t start;  // old offset of a copy, new offset of a literal run
    uint32_t count;
};

class DeltaParser {
public:
    // How the parsed stretch before a run of positions ends.
    enum class Ending { nothing, literal, copy };

    // Appends the cheapest pieces for new positions [start, start + count),
    // where a copy from position start + i may take up to length[i] bytes
    // (none when 0) from old offset offset[i], a copy stopping at the end of
    // the positions however far its match reaches. The choice is the cheapest when no match ends sooner than
    // one that starts before it, as MatchFinder leaves them; whatever the
    // matches, every copy lies inside one. `ending` says how the stretch before ends and
    // is set to how this one ends. When it ends with a copy whose old range
    // ends at `continuing`, a copy from there costs nothing: the writer joins
    // the two.
    void parse(size_t start, size_t count, const uint32_t* length, const uint32_t* offset, Ending& ending,
               size_t continuing, std::vector<DeltaPiece>& pieces);

private:
    struct Start {
        uint32_t position;
        uint32_t end;
        int32_t cost;
    };

    // Cheapest cost of positions [start, start + k) ending with a literal run
    // or with a copy, and how each was reached.
    std::vector<int32_t> literalCost_;
    std::vector<int32_t> copyCost_;
    std::vector<uint8_t> literalAfterCopy_;  // the run's first byte came right after a copy
    std::vector<uint32_t> copyFrom_;         // where the last copy began
    std::vector<Start> starts_;              // open copy starts, cheapest first
};
