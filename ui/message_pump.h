#pragma once

// Dispatches every message queued for this thread without waiting for more.
// Serves every window of the thread, whatever state the progress window is in.
void drainMessages();
