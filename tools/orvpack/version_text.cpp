#include "tools/orvpack/version_text.h"

#include <cstdio>
#include <cstring>

bool parsePackageVersion(const std::string& text, VersionNumber& version) {
    if (text.size() < 4 || text.size() > 12) return false;
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9')) return false;
    version = parseVersionText(text.c_str());
    return version >= 0 && versionText(version) == text;
}

std::string versionText(VersionNumber version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", versionMajor(version), versionMinor(version));
    return text;
}

std::vector<VersionNumber> versionStepsRun(VersionNumber installed, VersionNumber target) {
    std::vector<VersionNumber> steps;
    for (int32_t minor = versionMinor(installed); minor < versionMinor(target); ++minor)
        steps.push_back(versionMajor(installed) * 100 + minor);
    return steps;
}

bool patchAccepts(const std::string& installed, const std::string& target, VersionNumber required) {
    if (required > 0 && required > parseVersionText(installed.c_str())) return false;
    return std::strcmp(target.c_str(), installed.c_str()) > 0;
}
