#pragma once
// Files in the current (scratch) folder for the Win32 unit tests, and a
// capture of standard output.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

inline bool writeFile(const char* path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// fileExists: the patcher's own test (opened for reading).
#include "app/game_queries.h"

// The bytes of a file as stored (binary), or "<missing>".
inline std::string readFile(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return "<missing>";
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Sends file descriptor 1 to a file until finish(); no test assertion may run
// in between, since the test framework writes to the same stream.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        saved_ = _dup(1);
        int fd = _open(kPath, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
        _dup2(fd, 1);
        _close(fd);
    }
    ~StdoutCapture() { finish(); }

    // What was written, with the C runtime's CR LF folded back to "\n".
    std::string finish() {
        if (saved_ < 0) return text_;
        std::fflush(stdout);
        _dup2(saved_, 1);
        _close(saved_);
        saved_ = -1;
        std::string raw = readFile(kPath);
        std::remove(kPath);
        for (char c : raw)
            if (c != '\r') text_ += c;
        return text_;
    }

private:
    static constexpr const char* kPath = "captured_stdout.txt";
    int saved_ = -1;
    std::string text_;
};
