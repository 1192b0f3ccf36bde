#pragma once

// Ids of the string table. Every text the user reads comes from it, in the
// user's language, formatted printf-style with the arguments noted.
enum StringId {
    kStrCaption = 1,               // "Orvane Patch"
    kStrNotInstalled = 2,          // no game folder, game executable or version
    kStrVersionNotSupported = 3,   // %s installed, %s package
    kStrAlreadyApplied = 4,        // %s package (kept in the table, not shown)
    kStrInstalledIsNewer = 5,      // %s installed, %s package
    kStrPatchApplied = 6,          // %s package
    kStrDiskFull = 7,              // %s drive
    kStrAddonInstalled = 8,        // %s add-on name
    kStrInstallError = 9,          // %s file, %d phase
    kStrFileMissing = 10,          // %s relative path
    kStrVerifying = 11,            // %d major, %02d minor
    kStrFileDamaged = 12,          // %s path, %08x expected, %08x computed
    kStrNoCrcForVersion = 13,      // %d major, %02d minor
    kStrInstallationDamaged = 14,  // no arguments
    kStrNoCrcForFile = 15,         // %s path, %d major, %02d minor
    kStrUpdatingTitle = 16,        // %s installed, %s package
    kStrAddonTitle = 17,           // %s add-on name
    kStrCheckingFile = 18,         // %s relative path
    kStrVersionRequired = 19,      // %d.%02d required, %d.%02d installed
    kStrOptionalFileDamaged = 20,  // %s path, %08x expected, %08x computed
    kStrEntryError = 21,           // %s entry name
    kStrPathTooLong = 22,          // %s full path
    kStrConfirmCancel = 23,        // no arguments; Yes/No question
    kStrPatchCancelled = 24,       // %s package
    kStrPatchDoneTitle = 25,       // %s package; caption after success
    kStrAddonDoneTitle = 26,       // %s add-on name; caption after success
    kStrStoppedTitle = 27,         // no arguments; caption after a failure
    // Platform failures at start-up, and the system-error box's caption.
    kStrCannotOpenOwnFile = 28,   // no arguments
    kStrCannotMapOwnFile = 29,    // no arguments
    kStrCannotViewOwnFile = 30,   // no arguments
    kStrUnrecognizedFormat = 31,  // no arguments
    kStrInvalidExe = 32,          // no arguments
    kStrNoResources = 33,         // no arguments
    kStrNoDataResources = 34,     // no arguments
    kStrErrorCaption = 35,        // no arguments
    kStrFileCount = 36,           // %d file number, %d files of the run; before the status line
    // Why a write failed, after the prompt's own text and in the running text.
    kStrCauseDiskFull = 37,  // no arguments
    kStrCauseInUse = 38,     // no arguments
    kStrCauseReadOnly = 39,  // no arguments
    kStrCauseInTheWay = 40,  // no arguments
};

constexpr int kFirstStringId = 1;
constexpr int kLastStringId = 40;
