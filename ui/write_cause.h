#pragma once
// Why a write to the game folder failed, in the player's words: the system's
// error code sorted into the causes a player can act on. Portable; the
// Windows half (write_failure.cpp) notes the last failure of a run.
#include <cstdint>

enum class WriteCause { unknown, diskFull, inUse, readOnly, inTheWay };

// `error` is the system's code after the failed call; `isFolder` says that
// a folder has the file's name; `shortWrite` that the write took fewer bytes
// than it was given (what a write at the end of the space does).
WriteCause classifyWriteError(uint32_t error, bool isFolder, bool shortWrite);
