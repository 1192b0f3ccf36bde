#pragma once
// Builds a new file from an old file and a delta, tests its size and byte sum,
// and reports every failure on standard output and in "patch.log".
#include "package/mapped_file.h"
#include "patch/patch_action.h"

class DeltaPatcher : public PatchAction {
public:
    bool apply(const char* newPath, const char* deltaPath, const char* oldPath, bool removeOnFailure) override;
    bool applyNamed(const char* newDir, const char* deltaDir, const char* oldDir, const char* name) override;
    void closeInputs() override;

private:
    // Declared old first so that destruction releases the delta first.
    MappedFile oldFile;
    MappedFile deltaFile;
};

// A new DeltaPatcher, or null when memory is exhausted.
DeltaPatcher* createDeltaPatcher();
