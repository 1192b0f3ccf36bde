#include "app/gating.h"

#include <cstdio>

#include "package/ascii_case.h"
#include "package/resource_directory.h"

namespace {

const char* const kVersionText = "VERSION\\VERSION.TXT";
const char* const kNameText = "VERSION\\NAME.TXT";
const char* const kRequiredForAddons = "VERSION\\REQUIRED_FOR_ADDONS.TXT";
const char* const kRequiredForPatch = "VERSION\\REQUIRED_FOR_PATCH.TXT";
const char* const kIsPatchText = "VERSION\\ISPATCH.TXT";

}  // namespace

// Compares bytes as unsigned until the first difference or a shared terminator, so texts sort by
// character code, not by number: "1.10" against "1.9" differs at '1' versus '9' and returns -1.
int compareTextsUnsigned(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

VersionNumber readVersionMember(const char* memberName, const PackageDirectory& package) {
    char text[1024];
    readTextEntry(memberName, text, sizeof text, package);
    return text[0] ? parseVersionText(text) : 0;
}

PackageVersions readPackageVersions(const PackageDirectory& package) {
    PackageVersions versions;
    readTextEntry(kVersionText, versions.packageText, sizeof versions.packageText, package);
    versions.packageVersion = parseVersionText(versions.packageText);
    readTextEntry(kNameText, versions.addonName, sizeof versions.addonName, package);
    versions.requiredForAddons = readVersionMember(kRequiredForAddons, package);
    versions.requiredForPatch = readVersionMember(kRequiredForPatch, package);
    readTextEntry(kIsPatchText, versions.isPatchText, sizeof versions.isPatchText, package);
    versions.hasAddonName = versions.addonName[0] != '\0';
    // isPatch is true only when the text parses to a nonzero integer.
    versions.isPatch = readDecimalInteger(versions.isPatchText, nullptr) != 0;
    return versions;
}

GateDecision gatePackage(const PackageVersions& package, const char* installedText, VersionNumber installedVersion) {
    GateDecision decision;
    if (!package.isPatch) {
        // Add-ons have only a lower bound; a missing one (0) admits everything.
        if (package.requiredForAddons > installedVersion) {
            decision.verdict = GateVerdict::InstalledTooOld;
            decision.required = package.requiredForAddons;
        }
        return decision;
    }
    // A patch with no REQUIRED_FOR_PATCH bound (0) skips this check.
    if (package.requiredForPatch > 0 && package.requiredForPatch > installedVersion) {
        decision.verdict = GateVerdict::InstalledTooOld;
        decision.required = package.requiredForPatch;
        return decision;
    }
    // Newer-than is decided on the texts, not on the numbers.
    if (equalsIgnoringAsciiCase(package.packageText, installedText)) {
        decision.alreadyAtVersion = true;
        return decision;
    }
    // Texts that differ only in ASCII case were already taken as equal above, so this
    // case-sensitive comparison sees only texts that really differ; a package text at or below the
    // installed one is refused.
    if (compareTextsUnsigned(package.packageText, installedText) <= 0) decision.verdict = GateVerdict::NotNewer;
    return decision;
}

GateDecision gatePatchText(const char* packageText, VersionNumber requiredForPatch, const char* installedText) {
    PackageVersions package;
    std::snprintf(package.packageText, sizeof package.packageText, "%s", packageText);
    package.packageVersion = parseVersionText(package.packageText);
    package.requiredForPatch = requiredForPatch;
    package.isPatch = true;
    return gatePackage(package, installedText, parseVersionText(installedText));
}
