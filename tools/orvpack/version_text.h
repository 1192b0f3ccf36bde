#pragma once
// Version texts as the patcher forms them from numbers ("%d.%02d": "1.91").
#include <string>
#include <vector>

#include "verify/version_number.h"

// True when `text` is exactly what the patcher prints for its number: digits,
// a full stop, two digits ("1.91", "2.05"; not "1.9", "1.910" or "01.91").
bool parsePackageVersion(const std::string& text, VersionNumber& version);

std::string versionText(VersionNumber version);

// The patcher's version steps (forEachVersionStep) for a game at `installed`
// and a package at `target`, as a list.
std::vector<VersionNumber> versionStepsRun(VersionNumber installed, VersionNumber target);
