#pragma once
#include <cstdint>

// When a changed text of the window is painted. A run over thousands of small
// files changes its status line far more often than anyone can read it, and
// each paint costs the window system a measured and drawn line: the first
// change after a quiet spell is painted at once, later ones wait until
// kRepaintMilliseconds have passed since the last paint, and only the newest
// text is then painted. Times are tick counts in milliseconds and may wrap.
class RepaintPacer {
public:
    static constexpr uint32_t kRepaintMilliseconds = 40;

    // A text changed at `now`: true when it is to be painted now, and then it
    // counts as painted.
    bool paintNow(uint32_t now);
    // The text was painted at `now` (whatever the pacer said before).
    void painted(uint32_t now);
    // Milliseconds from `now` until a waiting text is due; at least 1.
    uint32_t delayFrom(uint32_t now) const;

private:
    bool everPainted_ = false;
    uint32_t lastPaint_ = 0;
};
