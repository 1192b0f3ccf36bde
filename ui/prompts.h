#pragma once
#include <windows.h>

class ProgressWindow;

enum PromptAnswer { kAnswerAbort = 0, kAnswerRetry = 1, kAnswerIgnore = 2 };

constexpr UINT kPromptStyle = MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION;           // 50
constexpr UINT kPromptStyleRetryDefault = kPromptStyle | MB_DEFBUTTON2;           // 306

// Asks about a damaged or unwritable file with an Abort/Retry/Ignore box
// owned by `owner`, its text the string `stringId` formatted with the
// arguments. Retry is the default button and an answer only when
// `allowRetry` is set; otherwise the same box comes back until Abort or
// Ignore. A box that cannot be shown counts as Abort.
PromptAnswer askAbortRetryIgnore(HINSTANCE module, HWND owner, bool allowRetry, int stringId, ...);

// Ends a failed run: appends the string `stringId`, formatted with the
// arguments, to the running text and waits until the user presses OK.
// Without a progress window the same text is shown in a message box, echoed
// to the debugger.
void endFailedRun(HINSTANCE module, ProgressWindow* progress, int stringId, ...);

// Ends a run whose pass failed, as endFailedRun with message 9 (file, phase);
// in the running text the cause of a failed write noted since the last
// prompt comes first.
void reportError(ProgressWindow* progress, int phase, const char* fileText);
