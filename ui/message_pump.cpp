#include "ui/message_pump.h"

namespace {

// One thread, one progress dialog: the pumps need to know it to give its
// keys to the dialog manager, which a modeless dialog does not get otherwise.
HWND activeDialog = nullptr;

}  // namespace

void setKeyboardDialog(HWND dialog) {
    activeDialog = dialog;
}

HWND keyboardDialog() {
    return activeDialog;
}

void dispatchMessage(MSG& message) {
    if (activeDialog && IsWindow(activeDialog) && IsDialogMessageA(activeDialog, &message)) return;
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

void drainMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) dispatchMessage(message);
}
