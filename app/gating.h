#pragma once
#include <cstddef>

#include "app/version_number.h"
#include "package/package_directory.h"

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

// Byte-wise comparisons of version texts.
bool textsEqualIgnoringAsciiCase(const char* a, const char* b);
int compareTextsUnsigned(const char* a, const char* b);
