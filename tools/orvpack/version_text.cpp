/*
 * Converts between VersionNumber and its "%d.%02d" text, and collects the patcher's version steps
 * into a list.
 */
#include "tools/orvpack/version_text.h"

#include <cstdio>

#include "app/gating.h"

bool parsePackageVersion(const std::string& text, VersionNumber& version) {
    if (text.size() < 4 || text.size() > 12) return false;
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9')) return false;
    version = parseVersionText(text.c_str());
    // A negative number means the parse failed; the round trip rejects "1.9" and "01.91", because
    // printed numbers always have two minor digits and no leading zero.
    return version >= 0 && versionText(version) == text;
}

std::string versionText(VersionNumber version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", versionMajor(version), versionMinor(version));
    return text;
}

std::vector<VersionNumber> versionStepsRun(VersionNumber installed, VersionNumber target) {
    std::vector<VersionNumber> steps;
    forEachVersionStep(installed, target, [&](VersionNumber step) {
        steps.push_back(step);
        return true;
    });
    return steps;
}
