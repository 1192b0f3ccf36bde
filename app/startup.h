#pragma once
#include <windows.h>

#include <cstdint>

#include "app/gating.h"
#include "package/entry_index.h"
#include "package/mapped_file.h"
#include "package/package_directory.h"

// Everything start-up learns; the patch phases keep using it.
struct StartupState {
    char gameFolder[kVersionTextSize] = {};  // always ends in a backslash
    char gameExePath[kVersionTextSize] = {};
    char installedText[kVersionTextSize] = {};
    char ownPath[1024] = {};
    MappedFile image;  // the program's own executable, one read-only view for the whole run
    PackageDirectory package;
    EntryIndex packageNames;  // package.names points here once the package is open
    PackageVersions versions;
    VersionNumber installedVersion = 0;
    bool alreadyAtVersion = false;
};

// Maps a whole file read-only into `image`. On failure the file's handles
// are closed, the fixed error box of the step that failed is shown and
// `exitCode` is 1.
bool mapImageFile(HINSTANCE instance, const char* path, MappedFile& image, int& exitCode);

// Finds the game, opens the package and gates it. True when the package may
// be applied; otherwise the refusal has been shown and `exitCode` says how
// the process ends.
bool startUp(HINSTANCE instance, StartupState& state, int& exitCode);
