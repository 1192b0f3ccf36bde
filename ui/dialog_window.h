#pragma once
#include <windows.h>

#include <cstdarg>

constexpr int kProgressDialogId = 123;
constexpr int kLogControlId = 1003;
constexpr int kStatusControlId = 1005;
constexpr int kDialogTextSize = 512;   // caption and status line
constexpr int kStringBufferSize = 1024;

// A modeless dialog (template 123) with a running text, a status line and an
// OK button. It lives through the pumps its owner calls; pressing OK ends it
// (hides it and sets `window` to null) without destroying it.
//
// While a run is in progress (beginRun until waitForOk) the dialog cannot be
// ended: closing it (Escape, Alt+F4, WM_CLOSE, IDCANCEL) asks the player
// whether to cancel the run, and a Yes only sets cancelRequested; the run
// stops itself at its next safe point.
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

    bool runInProgress = false;
    bool confirmingCancel = false;
    bool cancelConfirmed = false;
};
