#pragma once
// One line of progress on a terminal ("build: 120/417 files, 96.0/210.5 MB,
// 180 MB/s"), redrawn in place. Nothing is shown when the output is not a
// terminal or when the work ends within the first second. Safe to feed from
// several threads.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

class ProgressLine {
public:
    using Clock = std::function<double()>;  // seconds from any fixed point

    // For commands: stderr, shown only when stderr is a terminal. A total of
    // 0 bytes is not known beforehand and is left out.
    ProgressLine(const char* label, uint64_t totalFiles, uint64_t totalBytes);
    // For tests: any stream, told whether it is a terminal, with its own clock.
    ProgressLine(const char* label, uint64_t totalFiles, uint64_t totalBytes, FILE* out, bool terminal, Clock clock);
    ~ProgressLine();

    void add(uint64_t files, uint64_t bytes);
    // Draws the final state and ends the line, if anything was drawn.
    void finish();

private:
    void drawLocked(double now);

    std::string label_;
    uint64_t totalFiles_;
    uint64_t totalBytes_;
    FILE* out_;
    bool terminal_;
    Clock clock_;
    std::mutex mutex_;
    double start_;
    double lastDraw_ = -1;
    uint64_t files_ = 0;
    uint64_t bytes_ = 0;
    bool drawn_ = false;
    bool finished_ = false;
};
