/*
 * Adds to the dialog an animation and a progress bar driven by a plan of bytes and files. planRun
 * sets the totals. Each file then runs beginItem, any number of workDone calls and endItem, and
 * showSuccess or showOutcome ends the run. The bar position comes from itemStart plus the bytes
 * done in the current file. It only moves forward and stops one step short of the end until
 * success. workDone and keepAlive limit how often the pumps run, by bytes and by time.
 */
#include "ui/progress_window.h"

#include <commctrl.h>

#include <cstdarg>
#include <cstdio>

#include "ui/string_ids.h"
#include "ui/string_table.h"

ProgressWindow::~ProgressWindow() = default;

int ProgressWindow::handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The base runs first, so the animation is opened after the base's own initialisation.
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

void ProgressWindow::planRun(uint64_t bytes, int items) {
    planBytes = bytes;
    planItems = items;
    itemNumber = 0;
    itemStart = itemSize = itemDone = 0;
    barShown = 0;
    HWND bar = GetDlgItem(window, kProgressBarId);
    // PBM_SETRANGE32 takes the low end in wParam and the high end in lParam, so the range is 0 to
    // kProgressBarSteps.
    SendMessageA(bar, PBM_SETRANGE32, 0, kProgressBarSteps);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
}

void ProgressWindow::beginItem(uint64_t bytes) {
    // Without a plan of files, statusPrefix is left as it is and nothing is counted.
    if (!planItems) return;
    // A file beyond the plan is counted as the last one, never as more
    // files than the plan holds.
    if (itemNumber < planItems) ++itemNumber;
    // The finished file's size moves into itemStart, so each share starts where the last one
    // ended: sizes 100 then 300 give starts 0 and 100.
    itemStart += itemSize;
    itemSize = bytes;
    itemDone = 0;
    char format[kStringBufferSize];
    loadString(instance, kStrFileCount, format, sizeof format);
    std::snprintf(statusPrefix, sizeof statusPrefix, format, itemNumber, planItems);
}

void ProgressWindow::endItem() {
    itemDone = itemSize;
    showBar(itemStart + itemSize, false);
}

void ProgressWindow::showBar(uint64_t done, bool finished) {
    // Without a byte plan only a success moves the bar, and then straight to the end.
    if (!planBytes && !finished) return;
    int position = kProgressBarSteps;
    if (!finished) {
        // With planBytes 4000, done 1500 gives 375 steps; done at or past the plan gives 1000,
        // which the next line lowers to 999, so only finished reaches 1000.
        uint64_t steps = done >= planBytes ? kProgressBarSteps : done * kProgressBarSteps / planBytes;
        // The end is kept for success.
        position = steps >= uint64_t(kProgressBarSteps) ? kProgressBarSteps - 1 : int(steps);
    }
    if (position <= barShown) return;  // never backwards
    barShown = position;
    SendMessageA(GetDlgItem(window, kProgressBarId), PBM_SETPOS, position, 0);
}

void ProgressWindow::workDone(uint64_t bytes) {
    // Comparing with what the file has left keeps itemDone from passing itemSize: itemSize 100,
    // itemDone 90 and bytes 30 give 100.
    itemDone = bytes > itemSize - itemDone ? itemSize : itemDone + bytes;
    showBar(itemStart + itemDone, false);
    bytesSincePump += bytes;
    if (bytesSincePump < kPumpInterval) return;
    bytesSincePump = 0;
    keepAlive();
}

void ProgressWindow::keepAlive() {
    DWORD now = GetTickCount();
    // Unsigned subtraction gives the right interval even when the tick count wraps.
    if (now - lastPump < kPumpMilliseconds) return;
    lastPump = now;
    pumpMessages();
}

void ProgressWindow::showSuccess(int titleId, ...) {
    stopAnimation();
    // Waiting text is painted before the prefix and caption change for the run's end.
    showPendingText();
    statusPrefix[0] = '\0';
    // finished passes showBar's checks even without a plan and brings the bar to
    // kProgressBarSteps.
    showBar(planBytes, true);
    va_list args;
    va_start(args, titleId);
    setTitleV(titleId, args);
    va_end(args);
}

void ProgressWindow::showOutcome(int titleId, ...) {
    // Unlike showSuccess, the bar stays where the run left it, at most one step short of the end.
    stopAnimation();
    showPendingText();
    statusPrefix[0] = '\0';
    va_list args;
    va_start(args, titleId);
    setTitleV(titleId, args);
    va_end(args);
}
