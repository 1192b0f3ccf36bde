#pragma once
#include "ui/dialog_window.h"

#include <cstdint>

constexpr int kAnimationControlId = 1002;
constexpr int kAnimationResourceId = 125;

// The progress dialog of a patch run: a DialogWindow whose animation starts
// when the dialog is initialised and runs until stopAnimation.
class ProgressWindow : public DialogWindow {
public:
    ~ProgressWindow() override;
    int handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void stopAnimation();
    // The run has ended: the animation stops, so nothing looks busy any
    // more, and the caption becomes string `titleId` with its arguments.
    void showOutcome(int titleId, ...);
    // Long work done in blocks: the window is served once at least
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
    uint64_t bytesSincePump = 0;
    DWORD lastPump = 0;
};
