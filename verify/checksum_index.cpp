/*
 * Indexes one checksum list by file name so it can be searched by binary search. build sizes its
 * arrays from the LF count, copies each name the reader returns into names_ in lower case, and
 * sorts the line records by name and then by text position. starts_ mirrors that sorted order for
 * callers that seek a reader. Lookups fold the asked name the same way and use lower_bound on
 * lines_. A noted CRC is stored at the first matching sorted slot. ChecksumLists caches the index
 * of up to two list versions and reuses its slots in turn.
 */
#include "verify/checksum_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "package/ascii_case.h"
#include "verify/checksum_list.h"
#include "verify/entry_text.h"

namespace {

// Folds `name` into `out` (kChecksumLineSize bytes); false when it is longer
// than any name a line can hold.
bool foldName(const char* name, char* out) {
    size_t length = std::strlen(name);
    // A name of kChecksumLineSize characters or more cannot fit `out` with its NUL, and it can
    // equal no stored name.
    if (length >= kChecksumLineSize) return false;
    for (size_t i = 0; i <= length; ++i) out[i] = asciiLower(name[i]);
    return true;
}

}  // namespace

bool ChecksumIndex::build(std::unique_ptr<char[]> text, size_t length) {
    count_ = 0;
    text_ = std::move(text);
    length_ = text_ ? length : 0;
    // Every line the reader returns ends in LF, so the LF count bounds the line count: "a 1\nb
    // 2\n" gives 2.
    size_t lineFeeds = length_ ? size_t(std::count(text_.get(), text_.get() + length_, '\n')) : 0;
    // Each array gets at least one element, so a list with no LF still has valid arrays.
    lines_.reset(new (std::nothrow) Line[lineFeeds ? lineFeeds : 1]);
    starts_.reset(new (std::nothrow) uint32_t[lineFeeds ? lineFeeds : 1]);
    names_.reset(new (std::nothrow) char[length_ + 1]);
    fileCrcs_.reset(new (std::nothrow) uint32_t[lineFeeds ? lineFeeds : 1]);
    // The trailing () zero-fills the array, so no CRC reads as known until it is noted.
    fileCrcKnown_.reset(new (std::nothrow) bool[lineFeeds ? lineFeeds : 1]());
    if (!lines_ || !starts_ || !names_ || !fileCrcs_ || !fileCrcKnown_) return false;

    // Every line's name, with its NUL, takes no more room than the line with its LF.
    ChecksumListReader reader(text_.get(), length_);
    ChecksumEntry entry;
    size_t used = 0;
    // The count_ < lineFeeds test keeps every write inside the arrays sized above.
    while (count_ < lineFeeds && reader.next(entry)) {
        char* name = names_.get() + used;
        size_t nameLength = std::strlen(entry.name);
        for (size_t i = 0; i <= nameLength; ++i) name[i] = asciiLower(entry.name[i]);
        lines_[count_++] = Line{uint32_t(used), uint32_t(reader.lineStart())};
        used += nameLength + 1;
    }
    const char* names = names_.get();
    std::sort(lines_.get(), lines_.get() + count_, [names](const Line& a, const Line& b) {
        int order = std::strcmp(names + a.nameOffset, names + b.nameOffset);
        // Equal names fall back to text position, so lines naming the same file keep list order
        // even though std::sort is not stable.
        return order != 0 ? order < 0 : a.start < b.start;
    });
    for (size_t i = 0; i < count_; ++i) starts_[i] = lines_[i].start;
    return true;
}

const uint32_t* ChecksumIndex::linesNaming(const char* name, size_t& count) const {
    count = 0;
    char wanted[kChecksumLineSize];
    // An index that was never built, or a name that is too long, yields no lines.
    if (!lines_ || !foldName(name, wanted)) return nullptr;
    const char* names = names_.get();
    const Line* begin = lines_.get();
    const Line* end = begin + count_;
    // Finds the first line whose name is not below the key. The loop after it counts the equal
    // names, which sit together because lines_ is sorted.
    const Line* first = std::lower_bound(
        begin, end, static_cast<const char*>(wanted),
        [names](const Line& line, const char* key) { return std::strcmp(names + line.nameOffset, key) < 0; });
    const Line* last = first;
    while (last != end && std::strcmp(names + last->nameOffset, wanted) == 0) ++last;
    count = size_t(last - first);
    // Uses the same position in starts_ as `first`, so the result is the matching lines' starts in
    // list order.
    return starts_.get() + (first - begin);
}

void ChecksumIndex::noteFileCrc(const char* name, uint32_t crc) {
    size_t count = 0;
    const uint32_t* lines = linesNaming(name, count);
    if (count == 0) return;
    // The slot is the sorted position of the first line naming the file. fileCrc computes the same
    // slot, so the two agree for every spelling that folds alike.
    size_t line = size_t(lines - starts_.get());
    fileCrcs_[line] = crc;
    fileCrcKnown_[line] = true;
}

bool ChecksumIndex::fileCrc(const char* name, uint32_t& crc) const {
    size_t count = 0;
    const uint32_t* lines = linesNaming(name, count);
    if (count == 0) return false;
    size_t line = size_t(lines - starts_.get());
    if (!fileCrcKnown_[line]) return false;
    crc = fileCrcs_[line];
    return true;
}

bool ChecksumIndex::accepts(const char* name, uint32_t crc) const {
    return verdict(name, crc) == ListVerdict::accepts;
}

ListVerdict ChecksumIndex::verdict(const char* name, uint32_t crc) const {
    size_t count = 0;
    const uint32_t* lines = linesNaming(name, count);
    if (count == 0) return ListVerdict::notNamed;
    ChecksumListReader reader(text_.get(), length_);
    // Rereads only the first line naming the file, which decides just as in checksumListVerdict.
    reader.seek(lines[0]);
    ChecksumEntry entry;
    // A failed reread counts as not named.
    if (!reader.next(entry)) return ListVerdict::notNamed;
    return entryAccepts(entry, crc) ? ListVerdict::accepts : ListVerdict::rejects;
}

ChecksumIndex* ChecksumLists::find(const PackageDirectory& package, int major, int minor) {
    // A tried slot answers from the cache, including a list that was recorded as missing.
    for (Slot& slot : slots_)
        if (slot.tried && slot.major == major && slot.minor == minor) return slot.found ? &slot.index : nullptr;

    // Slots are reused in turn: with two slots, asking for a third version evicts the older one.
    Slot& slot = slots_[nextSlot_];
    nextSlot_ = (nextSlot_ + 1) % kSlots;
    char name[kChecksumLineSize];
    checksumListName(name, sizeof name, major, minor);
    uint32_t length = 0;
    // The copied text is owned here and is then handed on to build.
    std::unique_ptr<char[]> text(copyEntryText(name, package, &length));
    slot.major = major;
    slot.minor = minor;
    bool present = bool(text);
    slot.found = present && slot.index.build(std::move(text), length);
    // A failed build (memory) is asked again next time rather than kept as a missing list.
    slot.tried = slot.found || !present;
    return slot.found ? &slot.index : nullptr;
}
