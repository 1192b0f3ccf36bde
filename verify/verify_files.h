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
// With `acceptChain` (installed version only), a run that was cut short can
// be finished: a file that fails the installed version's list but matches the
// list of a later version of the run's chain counts as patched that far, and
// a missing file that a step of the run removes counts as removed; both pass
// without a word.
//
// An Ignore at a prompt sets the context's `ignored`; nothing else of the
// context is written.
VerifyResult verifyFiles(PatchContext* context, const char* fileName, bool useInstalledVersion, bool allowRetry,
                         bool acceptChain = false);
