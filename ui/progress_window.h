#pragma once
#include "ui/dialog_window.h"

#include <cstdint>

constexpr int kAnimationControlId = 1002;
constexpr int kAnimationResourceId = 125;
constexpr int kProgressBarId = 1006;
// The bar's range: fine enough for a 1-pixel step on any screen.
constexpr int kProgressBarSteps = 1000;

// The progress dialog of a patch run: a DialogWindow whose animation starts
// when the dialog is initialised and runs until stopAnimation.
class ProgressWindow : public DialogWindow {
public:
    ~ProgressWindow() override;
    int handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void stopAnimation();

    // The run's work, known up front: the bar runs from 0 to `bytes` and
    // the status line counts `items` files. Without a plan neither shows.
    void planRun(uint64_t bytes, int items);
    // One file of the plan begins, of `bytes` bytes: the status line reads
    // "File N of M: ..." and the bar may move within the file's share.
    void beginItem(uint64_t bytes);
    // The file is done: the bar stands at the end of its share.
    void endItem();
    // The bar's position, 0 to kProgressBarSteps.
    int barPosition() const { return barShown; }
    // The run has ended: the animation stops, so nothing looks busy any
    // more, and the caption becomes string `titleId` with its arguments.
    // Only a success fills the bar.
    void showOutcome(int titleId, ...);
    void showSuccess(int titleId, ...);
    // Long work done in blocks (the bar moves within the current file's
    // share, never past it): the window is served once at least
    // kPumpInterval bytes and kPumpMilliseconds have passed, so it repaints
    // and takes a cancel without a pump (a trip to the window system) for
    // every block.
    void workDone(uint64_t bytes);
    // Between two pieces of work: serves the window when kPumpMilliseconds
    // have passed since it was last served.
    void keepAlive();

    static constexpr uint64_t kPumpInterval = uint64_t(2) << 20;
    static constexpr DWORD kPumpMilliseconds = 30;

private:
    void showBar(uint64_t done, bool finished);

    uint64_t planBytes = 0;
    int planItems = 0;
    int itemNumber = 0;
    uint64_t itemStart = 0;  // bytes of the plan done before the current file
    uint64_t itemSize = 0;
    uint64_t itemDone = 0;
    int barShown = 0;
    uint64_t bytesSincePump = 0;
    DWORD lastPump = 0;
};
