/*
 * Keeps the last paint time and uses wrapping tick arithmetic to decide whether a text is painted
 * now, or how long it waits.
 */
#include "ui/repaint_pacer.h"

bool RepaintPacer::paintNow(uint32_t now) {
    if (everPainted_ && now - lastPaint_ < kRepaintMilliseconds) return false;
    painted(now);
    return true;
}

void RepaintPacer::painted(uint32_t now) {
    everPainted_ = true;
    lastPaint_ = now;
}

uint32_t RepaintPacer::delayFrom(uint32_t now) const {
    uint32_t since = now - lastPaint_;
    if (!everPainted_ || since >= kRepaintMilliseconds) return 1;
    return kRepaintMilliseconds - since;
}
