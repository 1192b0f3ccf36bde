#pragma once
#include "ui/dialog_window.h"

constexpr int kAnimationControlId = 1002;
constexpr int kAnimationResourceId = 125;

// The progress dialog of a patch run: a DialogWindow whose animation starts
// when the dialog is initialised and runs until stopAnimation.
class ProgressWindow : public DialogWindow {
public:
    ~ProgressWindow() override;
    int handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void stopAnimation();
};
