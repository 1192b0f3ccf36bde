#pragma once
// Writes the files of a planned package into a package folder: each file's
// deltas, its removal deltas and its whole copy under ALL\, and the CRC-32 of
// every version of it for the checksum lists.
//
// Files are worked on in parallel, one path (through every version) per job,
// largest first. A job holds at most two versions of its file mapped plus the
// encoder's index over the older one; a job starts only while the jobs
// running hold less than kMemoryJobs times the largest job's share, so the
// peak stays a few times the largest file pair whatever the game's size and
// the number of cores.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/orvpack/folder_diff.h"

constexpr uint64_t kMemoryJobs = 2;

struct DiffCounts {
    size_t unchanged = 0;    // 25-byte deltas of identical files
    size_t keptInPlace = 0;  // identical files of 2 GiB or more: no delta, only their lines
    size_t changed = 0;
    size_t removed = 0;
    size_t whole = 0;
    uint64_t deltaBytes = 0;
    uint64_t wholeBytes = 0;
};

struct DiffWriteResult {
    std::vector<std::vector<uint32_t>> crc;  // per folder, per file
    DiffCounts counts;
    bool beyondFormat = false;  // the failure is a changed or new file of 2 GiB or more
};

// `threads` 0 means one per core. False with the file at fault in `error`.
bool writeDiffFiles(const std::vector<VersionFolder>& folders, const DiffPlan& plan, const std::string& packageFolder,
                    unsigned threads, DiffWriteResult& result, std::string& error);

// The 25-byte delta of a file that did not change, from its size and byte sum.
std::string unchangedDelta(uint32_t size, int32_t byteSum);

// Checksum-list text of a folder: "PATH crc32\r\n" per file, backslashes,
// eight lower-case digits; an empty file gets an optional line ("+PATH"),
// since the patcher cannot map an empty file and would call it missing. A
// path holding a space or starting with "+" is written between double quotes.
std::string checksumListText(const std::vector<FolderFile>& files, const std::vector<uint32_t>& crc);
