#include "tools/orvpack/delta_parser.h"

#include <algorithm>
#include <climits>

// A shortest path over positions with two states (the last piece is a literal
// run, or a copy). A copy ending at k may start at any j whose match reaches k
// and costs the cheapest state at j plus kCopyCost; since match ends do not go
// backwards, the starts that reach k form a sliding window, and its cheapest
// member is kept at the front of `starts_` (costs rising towards the back).
void DeltaParser::parse(size_t start, size_t count, const uint32_t* length, const uint32_t* offset, Ending& ending,
                        size_t continuing, std::vector<DeltaPiece>& pieces) {
    const int32_t unreachable = INT32_MAX / 2;
    literalCost_.assign(count + 1, unreachable);
    copyCost_.assign(count + 1, unreachable);
    literalAfterCopy_.assign(count + 1, 0);
    copyFrom_.assign(count + 1, 0);
    starts_.clear();
    size_t head = 0;

    if (ending == Ending::nothing)
        literalCost_[0] = kRunAtStartCost;  // the first byte then costs 12 + 1
    else if (ending == Ending::literal)
        literalCost_[0] = 0;
    else
        copyCost_[0] = 0;
    const bool joins = ending == Ending::copy && count > 0 && length[0] > 0 && offset[0] == continuing;

    for (size_t k = 1; k <= count; ++k) {
        const size_t j = k - 1;
        if (length[j] > 0) {
            int32_t cost = j == 0 ? (joins ? -kCopyCost : 0) : std::min(literalCost_[j], copyCost_[j]);
            while (starts_.size() > head && starts_.back().cost >= cost) starts_.pop_back();
            starts_.push_back({uint32_t(j), uint32_t(std::min<size_t>(j + length[j], count)), cost});
        }
        while (head < starts_.size() && starts_[head].end < k) ++head;
        if (head < starts_.size()) {
            copyCost_[k] = starts_[head].cost + kCopyCost;
            copyFrom_[k] = starts_[head].position;
        }
        const int32_t afterLiteral = literalCost_[j] + 1;
        const int32_t afterCopy = copyCost_[j] + kRunAfterCopyCost + 1;
        // On a tie the run goes on: fewer fields, and literal bytes compress.
        if (afterCopy < afterLiteral) {
            literalCost_[k] = afterCopy;
            literalAfterCopy_[k] = 1;
        } else {
            literalCost_[k] = afterLiteral;
        }
        if (head >= 4096 && head * 2 >= starts_.size()) {
            starts_.erase(starts_.begin(), starts_.begin() + ptrdiff_t(head));
            head = 0;
        }
    }
    if (count == 0) return;

    // Walk back from the cheaper end; on a tie, a literal run.
    const size_t first = pieces.size();
    bool inCopy = copyCost_[count] < literalCost_[count];
    ending = inCopy ? Ending::copy : Ending::literal;
    size_t k = count;
    while (k > 0) {
        if (inCopy) {
            size_t j = copyFrom_[k];
            pieces.push_back({true, offset[j], uint32_t(k - j)});
            k = j;
            inCopy = copyCost_[k] < literalCost_[k];
        } else {
            // The run began at j - 1 when its byte j - 1 came right after a copy.
            size_t j = k;
            while (j > 0 && !literalAfterCopy_[j]) --j;
            size_t runStart = j > 0 ? j - 1 : 0;
            pieces.push_back({false, uint32_t(start + runStart), uint32_t(k - runStart)});
            k = runStart;
            inCopy = true;
        }
    }
    std::reverse(pieces.begin() + ptrdiff_t(first), pieces.end());
}
