#pragma once
// What the sample game holds: every file's path, size, kind of content and
// what becomes of it from 1.85 to 1.91. Chosen from a seed; no bytes yet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileContent {
    binary,  // packed data, high entropy
    text,    // CR LF lines of words and numbers
    wave,    // a RIFF header, then samples
    bitmap,  // a BMP header, then pixels
};

enum class FileChange {
    unchanged,   // the same bytes in both versions
    inPlace,     // three bytes replaced, nothing moved
    scattered,   // many short runs replaced, the size kept
    rearranged,  // parts moved, inserted and removed: the size changes
};

struct GameFile {
    std::string path;  // relative, '/' separators, upper case
    size_t size;       // at 1.85; a rearranged file gets its 1.91 size when written
    FileContent content;
    FileChange change;
};

// The files that every patch run writes whole (the "ALL" group).
enum class WholeFileKind { gameExecutable, archive, binaryTable, textTable };

struct WholeFile {
    std::string path;
    size_t size;  // at 1.91; the 1.85 file is a little smaller or absent
    WholeFileKind kind;
    bool inOldVersion;
};

struct GamePlan {
    std::vector<GameFile> files;   // 395, in the order the 1.85 list names them
    std::vector<WholeFile> whole;  // 11
};

// `large` scales the game up; its biggest file is about 180 MB.
GamePlan planGame(uint64_t seed, bool large);
