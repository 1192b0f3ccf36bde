#pragma once
// `orvpack build`: a package folder and the patcher stub become one patch
// executable. The entry files are streamed into the output one piece at a
// time, so memory stays small whatever the package's size, and the output is
// the same bytes for the same input (nothing depends on time or order of
// discovery). Before the output takes its name it is read back with the
// patcher's own reader: every entry must be found where it was written.
#include <cstdint>
#include <string>

struct BuildRequest {
    std::string folder;
    std::string stub;
    std::string output;
    std::string certificate;  // both set: sign with Authenticode
    std::string key;
    bool checkContent = true;  // refuse a package the patcher would refuse or fail on (package_check.h)
};

enum class BuildStatus {
    built,
    badInput,  // the folder, the stub or an argument cannot make a patch (exit code 2)
    failed,    // reading, writing or signing failed (exit code 1)
};

struct BuildOutcome {
    BuildStatus status = BuildStatus::failed;
    std::string error;  // names the file at fault
    size_t entries = 0;
    uint64_t size = 0;
};

BuildOutcome buildPatch(const BuildRequest& request);
