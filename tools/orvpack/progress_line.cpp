/*
 * Counts files and bytes under a mutex and redraws one line on a stream, but only when the stream
 * is marked as a terminal. Nothing is drawn during the first second after construction, and
 * redraws come at most every 0.2 seconds after that. The destructor calls finish, which runs only
 * once and ends the line with a newline only if something was drawn.
 */
#include "tools/orvpack/progress_line.h"

#include <unistd.h>

namespace {

constexpr double kQuietSeconds = 1.0;  // work shorter than this shows nothing
// Shortest gap between two redraws; because lastDraw_ starts at -1, it does not hold back the
// first draw once the quiet period has passed.
constexpr double kRedrawSeconds = 0.2;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressLine::ProgressLine(const char* label, uint64_t totalFiles, uint64_t totalBytes)
    : ProgressLine(label, totalFiles, totalBytes, stderr, ::isatty(STDERR_FILENO) == 1, steadySeconds) {}

ProgressLine::ProgressLine(const char* label, uint64_t totalFiles, uint64_t totalBytes, FILE* out, bool terminal,
                           Clock clock)
    : label_(label),
      totalFiles_(totalFiles),
      totalBytes_(totalBytes),
      out_(out),
      terminal_(terminal),
      clock_(std::move(clock)),
      start_(clock_()) {}

ProgressLine::~ProgressLine() {
    finish();
}

void ProgressLine::add(uint64_t files, uint64_t bytes) {
    // When the stream is not a terminal, the counts are not kept at all, since they would never be
    // shown.
    if (!terminal_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    files_ += files;
    bytes_ += bytes;
    double now = clock_();
    if (now - start_ < kQuietSeconds || now - lastDraw_ < kRedrawSeconds) return;
    drawLocked(now);
}

void ProgressLine::finish() {
    if (!terminal_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    finished_ = true;
    if (!drawn_) return;
    drawLocked(clock_());
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ProgressLine::drawLocked(double now) {
    double seconds = now - start_;
    // The rate is in millions of bytes per second; for example, 96e6 bytes after 0.5 s gives 192.
    // If no time has passed, the rate is 0 rather than a division by zero.
    double rate = seconds > 0 ? double(bytes_) / seconds / 1e6 : 0;
    char total[32] = "";
    if (totalBytes_) std::snprintf(total, sizeof total, "/%.1f", double(totalBytes_) / 1e6);
    // The \r returns to the start of the line, and \033[K erases whatever a longer previous draw
    // left after the new text.
    std::fprintf(out_, "\r%s: %llu/%llu files, %.1f%s MB, %.0f MB/s\033[K", label_.c_str(),
                 static_cast<unsigned long long>(files_), static_cast<unsigned long long>(totalFiles_),
                 double(bytes_) / 1e6, total, rate);
    std::fflush(out_);
    drawn_ = true;
    lastDraw_ = now;
}
