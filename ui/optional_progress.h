#pragma once
#include <windows.h>

#include <cstdint>

class ProgressWindow;

// The window operations the passes use, over a progress window that may be
// absent. Without one, text goes nowhere, pumps and waits return at once, and
// prompts have no owner.
void setStatus(ProgressWindow* progress, int stringId, ...);
void setStatusText(ProgressWindow* progress, const char* format, ...);
void appendLine(ProgressWindow* progress, int stringId, ...);
// Serves the window once kPumpMilliseconds have passed since it was last
// served: each trip to the window system costs a round trip under Wine, more
// than checking a small file, so a pass that pumps once per file would spend
// most of its time there. A wait for the player (OK, a box) runs its own loop.
void pumpMessages(ProgressWindow* progress);
void waitForOk(ProgressWindow* progress, bool enable);
// The progress dialog as the owner of a prompt: null without a window or once
// the user has ended the dialog.
HWND promptOwner(const ProgressWindow* progress);
// True once the user has ended the progress dialog; never true for a run
// without a window. Passes stop after their current file when it is.
bool dialogEnded(const ProgressWindow* progress);
// True once the player has confirmed that the run is to be cancelled. Passes
// stop at their next safe point, before they change another file.
bool runCancelled(const ProgressWindow* progress);
// Between two pieces of work: serves the window every few milliseconds.
void keepAlive(ProgressWindow* progress);
// Long work reports each block of output here: the window is served every
// few MiB. False once the run is cancelled; the work then stops.
bool continueWork(ProgressWindow* progress, size_t bytes);

// One file of the run's plan, from construction to destruction (so every
// return of a pass ends it): the status line counts it and the bar moves on
// by its bytes. Nothing without a window.
class WorkItem {
public:
    WorkItem(ProgressWindow* progress, uint64_t bytes);
    ~WorkItem();
    WorkItem(const WorkItem&) = delete;
    WorkItem& operator=(const WorkItem&) = delete;

private:
    ProgressWindow* progress_;
};
