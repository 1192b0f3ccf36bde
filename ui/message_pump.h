#pragma once
#include <windows.h>

// Dispatches every message queued for this thread without waiting for more.
// Serves every window of the thread, whatever state the progress window is in.
void drainMessages();

// Hands one message to the keyboard dialog's manager (Tab, Enter, Escape)
// or, when it is not a dialog key, translates and dispatches it.
void dispatchMessage(MSG& message);

// The modeless dialog whose keys the pumps hand to the dialog manager; null
// for none. The progress window sets itself while it exists.
void setKeyboardDialog(HWND dialog);
HWND keyboardDialog();
