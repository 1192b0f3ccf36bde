#pragma once
// Finds the file that a Windows path names inside a folder on Linux: each
// component is matched ignoring ASCII case, as Windows would (a game folder
// written by the patcher holds upper-case names beside the original ones).
#include <map>
#include <string>

// `text` with its ASCII letters in lower case (asciiLower), the key under
// which Windows names that differ only in case meet.
std::string asciiLowerCase(std::string text);

class CaseFolder {
public:
    explicit CaseFolder(const std::string& root);

    // The path of the file `relative` (backslashes or slashes) names, or false
    // when no component sequence matches. An exact spelling wins over others.
    bool find(const std::string& relative, std::string& path);

private:
    // Lower-cased name -> name on disk, for one folder, read once.
    const std::multimap<std::string, std::string>& listing(const std::string& folder);

    std::string root_;
    std::map<std::string, std::multimap<std::string, std::string>> listings_;
};
