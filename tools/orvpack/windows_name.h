#pragma once
// The one rule for the names of game files and package entries: what Windows
// can store as a file name, and what the patcher can reach once the name is
// joined to a game folder. Every command that takes files from a folder
// checks their names with it, so a package never names a file that a
// player's system would refuse, rename or confuse with another.
#include <cstddef>
#include <string>

// The longest game folder the patcher's paths leave room for
// ("C:\Program Files (x86)\Quillstone\Orvane\" is 41 characters), and the
// longest relative path of a game file: joined to such a folder and followed
// by ".UPD" or ".tmp", the patcher's longest path, it stays within MAX_PATH
// (259 characters and the terminating NUL).
constexpr size_t kAssumedGameFolderLength = 128;
constexpr size_t kMaxGamePathLength = 259 - kAssumedGameFolderLength - 4;  // 127

// True when every component of `relative` ('/' between components, as on
// Linux) is a name Windows stores as written: printable ASCII, none of
// \ < > : " | ? *, not empty, "." or "..", not ending in a dot or a space,
// and not a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with
// or without an extension, in any case). False with the reason otherwise.
bool checkWindowsPath(const std::string& relative, std::string& why);

// checkWindowsPath, and a length that fits the patcher's paths (above).
bool checkGameFileName(const std::string& relative, std::string& why);
