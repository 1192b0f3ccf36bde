#pragma once
// The cause of the last failed write of the current file, kept until the
// prompt about that file tells it to the player.
#include "ui/write_cause.h"

// Notes why writing `path` failed, from the calling thread's last error; the
// first failure of a file is kept. Call it right after the failed call.
void noteWriteFailure(const char* path, bool shortWrite = false);

// The noted cause, and forgets it; unknown when none was noted.
WriteCause takeWriteFailure();

// The string that tells the cause to the player, or 0 for none.
int writeCauseStringId(WriteCause cause);
