#pragma once
#include <windows.h>

#include <cstdint>

#include "app/gating.h"
#include "package/entry_index.h"
#include "package/package_directory.h"

// The program's own executable, mapped read-only as one view for the whole
// run; every package entry is read in place from it.
class OwnImage {
public:
    OwnImage() = default;
    OwnImage(const OwnImage&) = delete;
    OwnImage& operator=(const OwnImage&) = delete;
    ~OwnImage() { release(); }

    // Unmaps the view, then closes the mapping, then the file.
    void release();

    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    const uint8_t* view = nullptr;
    uint32_t size = 0;
};

// Everything start-up learns; the patch phases keep using it.
struct StartupState {
    char gameFolder[kVersionTextSize] = {};  // always ends in a backslash
    char gameExePath[kVersionTextSize] = {};
    char installedText[kVersionTextSize] = {};
    char ownPath[1024] = {};
    OwnImage image;
    PackageDirectory package;
    EntryIndex packageNames;  // package.names points here once the package is open
    PackageVersions versions;
    VersionNumber installedVersion = 0;
    bool alreadyAtVersion = false;
};

// Maps a whole file read-only into `image`. On failure the file's handles
// are closed, the fixed error box is shown and `exitCode` is 1.
bool mapImageFile(HINSTANCE instance, const char* path, OwnImage& image, int& exitCode);

// Finds the game, opens the package and gates it. True when the package may
// be applied; otherwise the refusal has been shown and `exitCode` says how
// the process ends.
bool startUp(HINSTANCE instance, StartupState& state, int& exitCode);
