#include "ui/progress_window.h"

#include <commctrl.h>

#include <cstdarg>

ProgressWindow::~ProgressWindow() = default;

int ProgressWindow::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    int result = DialogWindow::handleMessage(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        // The control's autoplay style starts the clip as soon as it is open.
        SendMessageA(GetDlgItem(dialog, kAnimationControlId), ACM_OPENA, 0, kAnimationResourceId);
    }
    return result;
}

void ProgressWindow::stopAnimation() {
    // An open request without a clip closes the current one.
    SendMessageA(GetDlgItem(window, kAnimationControlId), ACM_OPENA, 0, 0);
}

void ProgressWindow::workDone(uint64_t bytes) {
    bytesSincePump += bytes;
    if (bytesSincePump < kPumpInterval) return;
    bytesSincePump = 0;
    keepAlive();
}

void ProgressWindow::keepAlive() {
    DWORD now = GetTickCount();
    if (now - lastPump < kPumpMilliseconds) return;
    lastPump = now;
    pumpMessages();
}

void ProgressWindow::showOutcome(int titleId, ...) {
    stopAnimation();
    va_list args;
    va_start(args, titleId);
    setTitleV(titleId, args);
    va_end(args);
}
