#include "ui/dialog_window.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ui/message_pump.h"
#include "ui/running_text.h"
#include "ui/string_ids.h"
#include "ui/string_table.h"

namespace {

constexpr UINT_PTR kRepaintTimerId = 1;
// Room for the kept text, the newest line and a terminator: the control never
// holds more than the limit plus one line, as only this class writes it.
constexpr size_t kRunningTextCapacity = kRunningTextLimit + 2 * kLineBufferSize;

}  // namespace

DialogWindow::DialogWindow()
    : instance(nullptr), window(nullptr), logControl(nullptr), statusControl(nullptr), okButton(nullptr) {}

DialogWindow::~DialogWindow() {
    // The dialog outlives the object when the user ended it; unhook it so a
    // late message finds no object instead of a deleted one.
    HWND dialog = okButton ? GetParent(okButton) : nullptr;
    if (dialog && GetWindowLongPtrA(dialog, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
    if (dialog && keyboardDialog() == dialog) setKeyboardDialog(nullptr);
    if (repaintTimerSet && IsWindow(dialogHandle)) KillTimer(dialogHandle, kRepaintTimerId);
}

DialogWindow* DialogWindow::fromHandle(HWND dialog) {
    if (!dialog) return nullptr;
    return reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

INT_PTR CALLBACK DialogWindow::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        return reinterpret_cast<DialogWindow*>(lParam)->handleMessage(dialog, message, wParam, lParam);
    }
    DialogWindow* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (!self) return 0;
    return self->handleMessage(dialog, message, wParam, lParam);
}

int DialogWindow::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        logControl = GetDlgItem(dialog, kLogControlId);
        statusControl = GetDlgItem(dialog, kStatusControlId);
        okButton = GetDlgItem(dialog, IDOK);
        dialogHandle = dialog;
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        return 1;
    }
    if (message == WM_TIMER && wParam == kRepaintTimerId) {
        showPendingText();
        return 1;
    }
    if (runInProgress) {
        // Nothing the player does may end the dialog under a running patch;
        // a close is a request to cancel. OK is disabled, so an IDOK can
        // only be forged: it is ignored.
        bool closing = message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL);
        if (closing) confirmCancel(dialog);
        if (closing || (message == WM_COMMAND && LOWORD(wParam) == IDOK)) return 1;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // A modeless dialog is only hidden by EndDialog; it stays until closeWindow.
        EndDialog(dialog, LOWORD(wParam));
        window = nullptr;
        return 1;
    }
    return 0;
}

void DialogWindow::createWindow(HINSTANCE module) {
    instance = module;
    window = CreateDialogParamA(module, MAKEINTRESOURCEA(kProgressDialogId), nullptr, dialogProc,
                                reinterpret_cast<LPARAM>(this));
    setKeyboardDialog(window);
    setStatusText("");
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

BOOL DialogWindow::closeWindow() {
    if (window && keyboardDialog() == window) setKeyboardDialog(nullptr);
    BOOL result = DestroyWindow(window);
    window = nullptr;
    // Its controls and timer went with it.
    statusWaiting = runningTextWaiting = repaintTimerSet = false;
    return result;
}

void DialogWindow::setTitleV(int stringId, va_list args) {
    char text[kDialogTextSize];
    formatStringV(instance, stringId, text, sizeof text, args);
    SetWindowTextA(window, text);
}

void DialogWindow::showStatus(const char* text) {
    if (!statusPrefix[0] || !text[0])
        std::snprintf(statusText, sizeof statusText, "%s", text);
    else
        std::snprintf(statusText, sizeof statusText, "%s%s", statusPrefix, text);
    DWORD now = GetTickCount();
    // An empty line ends a pass or the run: it is painted at once.
    if (!text[0]) statusPacer.painted(now);
    if (!text[0] || statusPacer.paintNow(now)) {
        paintStatus();
        return;
    }
    statusWaiting = true;
    holdForTimer(statusPacer.delayFrom(now));
}

void DialogWindow::paintStatus() {
    statusWaiting = false;
    SetWindowTextA(statusControl, statusText);
}

void DialogWindow::paintRunningText() {
    runningTextWaiting = false;
    SetWindowTextA(logControl, runningText.get());
    // Posted, not sent: the caret moves at the next pump.
    PostMessageA(logControl, EM_SETSEL, runningTextLength, runningTextLength);
    PostMessageA(logControl, EM_SCROLLCARET, 0, 0);
}

void DialogWindow::holdForTimer(uint32_t delay) {
    if (repaintTimerSet || !dialogHandle) return;
    repaintTimerSet = SetTimer(dialogHandle, kRepaintTimerId, delay, nullptr) != 0;
}

void DialogWindow::showPendingText() {
    if (repaintTimerSet) {
        KillTimer(dialogHandle, kRepaintTimerId);
        repaintTimerSet = false;
    }
    DWORD now = GetTickCount();
    if (statusWaiting) {
        statusPacer.painted(now);
        paintStatus();
    }
    if (runningTextWaiting) {
        runningTextPacer.painted(now);
        paintRunningText();
    }
}

void DialogWindow::setStatusV(int stringId, va_list args) {
    char text[kDialogTextSize];
    formatStringV(instance, stringId, text, sizeof text, args);
    showStatus(text);
}

void DialogWindow::setStatusTextV(const char* format, va_list args) {
    char text[kDialogTextSize];
    std::vsnprintf(text, sizeof text, format, args);
    showStatus(text);
}

void DialogWindow::appendLineV(int stringId, va_list args) {
    char format[kStringBufferSize];
    loadString(instance, stringId, format, sizeof format);
    char line[kLineBufferSize];
    size_t lineLength = formatRunningTextLine(line, sizeof line, format, args);

    if (!runningText) runningText.reset(new (std::nothrow) char[kRunningTextCapacity]);
    if (!runningText) return;
    if (!runningTextWaiting) {
        int read = GetWindowTextA(logControl, runningText.get(), int(kRunningTextCapacity - kLineBufferSize));
        runningTextLength = read > 0 ? static_cast<size_t>(read) : 0;
        runningText[runningTextLength] = '\0';
    }
    runningTextLength = appendRunningTextLine(runningText.get(), runningTextLength, line, lineLength);
    DWORD now = GetTickCount();
    if (runningTextPacer.paintNow(now)) {
        paintRunningText();
        return;
    }
    runningTextWaiting = true;
    holdForTimer(runningTextPacer.delayFrom(now));
}

void DialogWindow::setTitle(int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    setTitleV(stringId, args);
    va_end(args);
}

void DialogWindow::setStatus(int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    setStatusV(stringId, args);
    va_end(args);
}

void DialogWindow::setStatusText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setStatusTextV(format, args);
    va_end(args);
}

void DialogWindow::appendLine(int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    appendLineV(stringId, args);
    va_end(args);
}

void DialogWindow::confirmCancel(HWND dialog) {
    if (confirmingCancel || cancelConfirmed) return;
    confirmingCancel = true;
    char caption[256];
    loadCaption(instance, caption, sizeof caption);
    char text[kStringBufferSize];
    formatString(instance, kStrConfirmCancel, text, sizeof text);
    showPendingText();
    // No is the default: a stray Enter never stops the patch.
    int answer = MessageBoxA(dialog, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    confirmingCancel = false;
    if (answer == IDYES) cancelConfirmed = true;
}

void DialogWindow::beginRun() {
    runInProgress = true;
}

void DialogWindow::enableOk(bool enable) {
    EnableWindow(okButton, enable);
    // Enter and Space then press it, and Escape still ends the dialog.
    if (enable && window) SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(okButton), TRUE);
}

void DialogWindow::pumpMessages() {
    if (!window) return;
    drainMessages();
}

void DialogWindow::waitForOk(bool enable) {
    // The run is over: from here on, closing the dialog ends it.
    runInProgress = false;
    showPendingText();
    if (enable) enableOk(true);
    MSG message;
    while (window) {
        // A quit message does not end the wait; only ending the dialog does.
        if (GetMessageA(&message, nullptr, 0, 0)) dispatchMessage(message);
    }
}
