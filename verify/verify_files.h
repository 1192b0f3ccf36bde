#pragma once
#include <cstdint>

struct PatchContext;

// VerifyCancelled: the player cancelled the run; the files after the last one
// checked were not looked at, so the check neither passed nor failed.
enum VerifyResult { VerifyFailed = 0, VerifyPassed = 1, VerifyRetry = 2, VerifyCancelled = 3 };

// Checks game files against the checksum list of the installed version
// (`useInstalledVersion`) or of the package version: every listed file, or
// only the lines naming `fileName` when it is given. Reports in the running
// text and asks Abort/Retry/Ignore at a mismatch; Retry comes back as
// VerifyRetry only with `allowRetry`. Never changes a file.
//
// With `acceptPatched`, a file that fails the installed version's list but
// matches the package version's list counts as already patched and passes
// without a word, so a run that was cut short can be finished.
int verifyFiles(PatchContext* context, const char* fileName, bool useInstalledVersion, bool allowRetry,
                bool acceptPatched = false);

// True when the package version's checksum list accepts the file at
// installDir + `relativeName` as it is on disk now.
bool matchesPackageVersion(const PatchContext& context, const char* relativeName);
