#pragma once
#include <cstdint>

struct PatchContext;

// One pass's callback: (module handle, type, entry name, context) -> non-zero
// to go on, 0 to stop. The order and meaning of the arguments are those of
// the platform's resource-name callbacks, so a name pointer value of 0xFFFF
// or less would stand for a numeric id; enumerateEntries never passes one.
// `name` points into the enumerator's buffer and is valid only for the call.
using EntryCallback = int (*)(void* module, intptr_t type, const char* name, PatchContext* context);

// Hands every named entry of context->package's type-10 directory, in
// directory order, to `callback`. Numeric-id entries are skipped. Returns
// true when every entry was visited, false when a callback returned 0.
bool enumerateEntries(void* module, intptr_t type, EntryCallback callback, PatchContext* context);
