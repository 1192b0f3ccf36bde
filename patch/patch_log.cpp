#include "patch/patch_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void writePatchLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(text, format, args);
    va_end(args);

    // Opened and closed per message so that every line is on disk before the
    // patcher goes on.
    FILE* log = std::fopen("patch.log", "a+");
    if (!log) {
        std::fputs("Cannot write to log file\n", stdout);
        return;
    }
    std::fwrite(text, 1, std::strlen(text), log);
    std::fclose(log);
}
