#pragma once
// The new file of an apply, written with the operating system's own calls in
// the blocks the apply hands over: no stream layer, no lock, no copy of ours.
// Windows and POSIX halves: file_sink_win32.cpp, file_sink_posix.cpp.
#include <cstdint>

#include "patch/delta_apply.h"

class FileSink : public DeltaSink {
public:
    FileSink() = default;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    ~FileSink() override { close(); }

    // Creates `path`, or truncates it, for writing. False when it cannot.
    bool open(const char* path);
    // False on a failed or short write: a short count means the space ran out.
    bool write(const uint8_t* bytes, size_t size) override;
    // Closes the file; false when the close failed or it was not open.
    bool finish() override;
    // Closes without a verdict (an apply that failed); closing twice is harmless.
    void close() { finish(); }

private:
    intptr_t handle_ = -1;  // HANDLE or descriptor; -1 is the closed value of both
};
