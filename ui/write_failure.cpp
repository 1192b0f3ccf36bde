/*
 * Keeps the cause of the first failed write in a file-scope variable until takeWriteFailure reads
 * and clears it. It also maps a cause to the id of the message that tells it.
 */
#include "ui/write_failure.h"

#include <windows.h>

#include "ui/string_ids.h"

namespace {

WriteCause noted = WriteCause::unknown;

}  // namespace

void noteWriteFailure(const char* path, bool shortWrite) {
    // Read first because GetFileAttributesA below can change the last error; the value is restored
    // at the end for the caller.
    DWORD error = GetLastError();
    if (noted != WriteCause::unknown) return;
    DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    noted = classifyWriteError(error, isFolder, shortWrite);
    SetLastError(error);
}

WriteCause takeWriteFailure() {
    WriteCause cause = noted;
    noted = WriteCause::unknown;
    return cause;
}

int writeCauseStringId(WriteCause cause) {
    switch (cause) {
        case WriteCause::diskFull: return kStrCauseDiskFull;
        case WriteCause::inUse: return kStrCauseInUse;
        case WriteCause::readOnly: return kStrCauseReadOnly;
        case WriteCause::inTheWay: return kStrCauseInTheWay;
        default: return 0;
    }
}
