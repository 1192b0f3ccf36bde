#include "ui/prompts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/message_box.h"
#include "ui/progress_window.h"
#include "ui/running_text.h"
#include "ui/string_ids.h"
#include "ui/string_table.h"
#include "ui/write_failure.h"

namespace {

constexpr int kCaptionSize = 256;
constexpr int kPromptTextSize = 2048;

// The end of every failed run: the outcome, the line telling the cause of a
// failed write when there is one (`causeId`), the line `stringId`, then the
// wait for OK. Without a progress window the line alone, in a box.
void endRunV(HINSTANCE module, ProgressWindow* progress, int causeId, int stringId, va_list args) {
    if (progress) {
        progress->showOutcome(kStrStoppedTitle);
        if (causeId) progress->appendLine(causeId);
        progress->appendLineV(stringId, args);
        progress->waitForOk(true);
        return;
    }
    char text[kLineBufferSize];
    formatStringV(module, stringId, text, sizeof text, args);
    showMessage(module, text, MB_ICONERROR);
}

void endRun(HINSTANCE module, ProgressWindow* progress, int causeId, int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    endRunV(module, progress, causeId, stringId, args);
    va_end(args);
}

}  // namespace

PromptAnswer askAbortRetryIgnore(HINSTANCE module, HWND owner, bool allowRetry, int stringId, ...) {
    char caption[kCaptionSize];
    loadCaption(module, caption, sizeof caption);
    char text[kPromptTextSize];
    va_list args;
    va_start(args, stringId);
    formatStringV(module, stringId, text, sizeof text, args);
    va_end(args);
    // A failed write says why, below the prompt's own text and in the running
    // text of the window that owns the prompt.
    int causeId = writeCauseStringId(takeWriteFailure());
    if (causeId) {
        char cause[kPromptTextSize];
        formatString(module, causeId, cause, sizeof cause);
        size_t length = std::strlen(text);
        std::snprintf(text + length, sizeof text - length, "\r\n%s", cause);
    }
    // The owner shows its newest status and lines while the player decides.
    DialogWindow* window = DialogWindow::fromHandle(owner);
    if (window && causeId) window->appendLine(causeId);
    if (window) window->showPendingText();

    UINT style = allowRetry ? kPromptStyleRetryDefault : kPromptStyle;
    for (;;) {
        switch (MessageBoxA(owner, text, caption, style)) {
            case IDABORT:
                return kAnswerAbort;
            case IDIGNORE:
                return kAnswerIgnore;
            case 0:
                return kAnswerAbort;  // no box: nobody can choose to go on
            default:
                if (allowRetry) return kAnswerRetry;
        }
    }
}

void endFailedRun(HINSTANCE module, ProgressWindow* progress, int stringId, ...) {
    va_list args;
    va_start(args, stringId);
    endRunV(module, progress, 0, stringId, args);
    va_end(args);
}

void reportError(ProgressWindow* progress, int phase, const char* fileText) {
    // A failed write that stopped the pass without a prompt says why first.
    int causeId = writeCauseStringId(takeWriteFailure());
    endRun(GetModuleHandleA(nullptr), progress, causeId, kStrInstallError, fileText, phase);
}
