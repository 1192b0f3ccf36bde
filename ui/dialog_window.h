#pragma once
#include <windows.h>

#include <cstdarg>
#include <memory>

#include "ui/repaint_pacer.h"

constexpr int kProgressDialogId = 123;
constexpr int kLogControlId = 1003;
constexpr int kStatusControlId = 1005;
constexpr int kDialogTextSize = 512;  // caption and status line
constexpr int kStringBufferSize = 1024;

// A modeless dialog (template 123) with a running text, a status line and an
// OK button. It lives through the pumps its owner calls; pressing OK ends it
// (hides it and sets `window` to null) without destroying it.
//
// While a run is in progress (beginRun until waitForOk) the dialog cannot be
// ended: closing it (Escape, Alt+F4, WM_CLOSE, IDCANCEL) asks the player
// whether to cancel the run, and a Yes only sets cancelRequested; the run
// stops itself at its next safe point.
//
// The status line and the running text always hold the newest text, but are
// painted at the pace of a RepaintPacer: a change that comes too soon after
// the last paint waits for a timer of the dialog (served by the run's pumps
// or by any box's own loop) or for showPendingText, which every wait for the
// player calls first.
class DialogWindow {
public:
    DialogWindow();
    virtual ~DialogWindow();
    // Non-zero when the message was handled.
    virtual int handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // The one dialog procedure: routes every message to the object whose
    // pointer WM_INITDIALOG stored in GWL_USERDATA.
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    void createWindow(HINSTANCE module);
    BOOL closeWindow();
    void setTitle(int stringId, ...);
    void setStatus(int stringId, ...);
    void setStatusText(const char* format, ...);
    void enableOk(bool enable);
    void appendLine(int stringId, ...);
    void pumpMessages();
    void waitForOk(bool enable);
    void beginRun();
    bool cancelRequested() const { return cancelConfirmed; }
    // Paints now whatever text is waiting for its turn: before the window
    // waits for the player, so it never shows an old name then.
    void showPendingText();
    // The object of a dialog this class created; null for none.
    static DialogWindow* fromHandle(HWND dialog);

    // The same operations over an argument list, for forwarding wrappers.
    void setTitleV(int stringId, va_list args);
    void setStatusV(int stringId, va_list args);
    void setStatusTextV(const char* format, va_list args);
    void appendLineV(int stringId, va_list args);

    HINSTANCE instance;
    HWND window;  // null before createWindow, after closeWindow and once the user ended the dialog
    HWND logControl;
    HWND statusControl;
    HWND okButton;

    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

protected:
    // Put before every non-empty status line ("File 3 of 40: "); empty for none.
    char statusPrefix[64] = "";

private:
    // Asks whether to cancel the run; one question at a time.
    void confirmCancel(HWND dialog);
    void showStatus(const char* text);
    void paintStatus();
    void paintRunningText();
    // Makes sure the timer runs that paints what waits, `delay` ms from now.
    void holdForTimer(uint32_t delay);

    HWND dialogHandle = nullptr;  // the dialog itself, even once the user ended it
    char statusText[kDialogTextSize] = "";
    bool statusWaiting = false;
    RepaintPacer statusPacer;
    // The running text as it will be painted next, taken from the control
    // when the first line after a paint comes.
    std::unique_ptr<char[]> runningText;
    size_t runningTextLength = 0;
    bool runningTextWaiting = false;
    RepaintPacer runningTextPacer;
    bool repaintTimerSet = false;

    bool runInProgress = false;
    bool confirmingCancel = false;
    bool cancelConfirmed = false;
};
