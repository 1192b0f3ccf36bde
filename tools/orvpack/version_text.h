#pragma once
// Version texts as the patcher forms them from numbers ("%d.%02d": "1.91"),
// and what the patcher will do with the versions a package names.
#include <string>
#include <vector>

#include "app/version_number.h"

// True when `text` is exactly what the patcher prints for its number: digits,
// a full stop, two digits ("1.91", "2.05"; not "1.9", "1.910" or "01.91").
bool parsePackageVersion(const std::string& text, VersionNumber& version);

std::string versionText(VersionNumber version);

// The version steps a patch run makes for a game at `installed` and a package
// at `target`: the minor numbers of the installed major from the installed
// minor up to, not including, the target's minor.
std::vector<VersionNumber> versionStepsRun(VersionNumber installed, VersionNumber target);

// Whether the patcher's gating accepts a patch package at `target` (its text)
// for a game at `installed`: not below `required` (0: no bound) and a package
// text that sorts above the installed text byte by byte.
bool patchAccepts(const std::string& installed, const std::string& target, VersionNumber required);
