#pragma once
// How the install passes read entry names: which entries a pass takes, and
// the game-folder paths an entry turns into. Portable text work only.
#include <cstddef>
#include <cstdint>

constexpr size_t kInstallPathSize = 1024;

// The game executable, whose version is the installed version of the game.
constexpr char kGameExecutableName[] = "OrvaneEmberline.exe";

// Entries identified by number arrive as a small integer in place of a name.
inline bool isNumericEntryName(const char* name) {
    return reinterpret_cast<uintptr_t>(name) <= 0xFFFF;
}

// For an entry of a version step ("1.85-1.91\DATA\X.BIN.UPD" with the prefix
// "1.85-"): the text after the step's backslash, or null when the name does
// not read as prefix, one character, [number] "." [number] "\". The caller
// has checked that the name begins with the prefix.
const char* afterVersionStep(const char* name, size_t prefixLength);

// The minor number of a version step's prefix ("1.85-" gives 85). False when
// the prefix does not read as major '.' minor '-'.
bool readStepMinor(const char* prefix, int& minor);

// True for a path relative to the game folder that stays inside it: not
// empty, no leading separator, no drive letter or other ':', and no empty,
// "." or ".." component (either slash separates).
bool isSafeRelativePath(const char* path);

// The files of one delta entry: rest is the entry name after its step.
struct DeltaPaths {
    char target[kInstallPathSize];     // installDir + rest cut at its last '.'
    char temp[kInstallPathSize];       // target + ".tmp"
    char deltaCopy[kInstallPathSize];  // installDir + rest
    size_t installDirLength;           // the shown name is target + this
    const char* shownName() const { return target + installDirLength; }
};

// False when rest is unsafe, has no '.' in its last component, or a path
// would not fit.
bool buildDeltaPaths(const char* installDir, const char* rest, DeltaPaths& paths);

// Replaces the last component of `path` (after the last backslash, else
// after a leading "X:", else all of it) with `diskName`. False when the
// result would not fit in `capacity`.
bool replaceLastComponent(char* path, size_t capacity, const char* diskName);
