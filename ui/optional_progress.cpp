/*
 * Lets a pass drive a ProgressWindow or run without one: each wrapper checks the pointer and
 * forwards the call, and the variadic ones pass their va_list to the V forms. WorkItem brackets
 * one file of the plan with beginItem and endItem, so the bar and file count stay right on every
 * return path.
 */
#include "ui/optional_progress.h"

#include <cstdarg>

#include "ui/progress_window.h"
#include "ui/write_failure.h"

void setStatus(ProgressWindow* progress, int stringId, ...) {
    if (!progress) return;
    va_list args;
    va_start(args, stringId);
    progress->setStatusV(stringId, args);
    va_end(args);
}

void setStatusText(ProgressWindow* progress, const char* format, ...) {
    if (!progress) return;
    va_list args;
    va_start(args, format);
    progress->setStatusTextV(format, args);
    va_end(args);
}

void appendLine(ProgressWindow* progress, int stringId, ...) {
    if (!progress) return;
    va_list args;
    va_start(args, stringId);
    progress->appendLineV(stringId, args);
    va_end(args);
}

// This goes through keepAlive rather than DialogWindow::pumpMessages, so it pumps at most once
// every kPumpMilliseconds.
void pumpMessages(ProgressWindow* progress) {
    if (progress) progress->keepAlive();
}

void waitForOk(ProgressWindow* progress, bool enable) {
    if (progress) progress->waitForOk(enable);
}

HWND promptOwner(const ProgressWindow* progress) { return progress ? progress->window : nullptr; }

// window becomes null when the player ends the dialog with OK, and a null progress has no dialog
// to end.
bool dialogEnded(const ProgressWindow* progress) { return progress && !progress->window; }

bool runCancelled(const ProgressWindow* progress) {
    return progress && progress->cancelRequested();
}

void keepAlive(ProgressWindow* progress) {
    if (progress) progress->keepAlive();
}

// Without a window the work never stops by itself; with one, each block counts toward the bar and
// may pump.
bool continueWork(ProgressWindow* progress, size_t bytes) {
    if (!progress) return true;
    progress->workDone(bytes);
    return !progress->cancelRequested();
}

WorkItem::WorkItem(ProgressWindow* progress, uint64_t bytes) : progress_(progress) {
    // The result is dropped and only the clearing matters, so a later prompt or reportError sees
    // only failures noted during this item.
    takeWriteFailure();  // a cause noted before belongs to another file
    if (progress_) progress_->beginItem(bytes);
}

WorkItem::~WorkItem() {
    if (progress_) progress_->endItem();
}
