#pragma once
// An operation that turns input files into an output file. Objects are made
// on the heap and destroyed through the virtual destructor.
class PatchAction {
public:
    // Builds newPath from the delta at deltaPath and the old file at oldPath.
    virtual bool apply(const char* newPath, const char* deltaPath, const char* oldPath, bool removeOnFailure) = 0;
    // Each folder already ends in a backslash; names not ending in ".upd" are skipped.
    virtual bool applyNamed(const char* newDir, const char* deltaDir, const char* oldDir, const char* name) = 0;
    // Releases the inputs that a failed apply leaves mapped.
    virtual void closeInputs() = 0;
    virtual ~PatchAction() {}
};
