#pragma once
#include <cstddef>

#include "package/package_directory.h"
#include "verify/version_number.h"

constexpr size_t kVersionTextSize = 256;

// What the package says about itself, read before any decision is made.
struct PackageVersions {
    char packageText[kVersionTextSize] = {};
    char addonName[kVersionTextSize] = {};
    char isPatchText[kVersionTextSize] = {};
    VersionNumber packageVersion = 0;
    VersionNumber requiredForAddons = 0;
    VersionNumber requiredForPatch = 0;
    bool isPatch = false;
    bool hasAddonName = false;
};

enum class GateVerdict {
    Accepted,
    InstalledTooOld,   // the installed version is below the required one
    NotNewer,          // a patch whose version text does not sort above the installed one
};

struct GateDecision {
    GateVerdict verdict = GateVerdict::Accepted;
    bool alreadyAtVersion = false;
    VersionNumber required = 0;  // the bound that refused, for InstalledTooOld
};

// 0 for a missing or empty member, otherwise the parsed first line.
VersionNumber readVersionMember(const char* memberName, const PackageDirectory& package);

// Reads every version member of the package.
PackageVersions readPackageVersions(const PackageDirectory& package);

GateDecision gatePackage(const PackageVersions& package, const char* installedText, VersionNumber installedVersion);

// gatePackage for a patch package known only by its version text and its
// REQUIRED_FOR_PATCH bound (0: none), over a game whose version text is
// `installedText`: what a tool that builds patches asks before it writes one.
GateDecision gatePatchText(const char* packageText, VersionNumber requiredForPatch, const char* installedText);

// The version steps of a patch run for a game at `installed` and a package at
// `target`: the minor numbers of the installed major from the installed minor
// up to, not including, the target's minor. `action(step)` gets each step as
// a version number; a false from it stops the walk and is returned.
template <typename StepAction>
bool forEachVersionStep(VersionNumber installed, VersionNumber target, StepAction action) {
    for (int32_t minor = versionMinor(installed); minor < versionMinor(target); ++minor)
        if (!action(versionMajor(installed) * 100 + minor)) return false;
    return true;
}

// Byte-wise comparison of version texts.
int compareTextsUnsigned(const char* a, const char* b);
