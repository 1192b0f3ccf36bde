#pragma once
// "patch.log" in the current folder: one formatted message appended per call.
// Formatting is wvsprintfA's (no floating point) into 1024 bytes; the file is
// opened in text mode, so each "\n" is stored as CR LF.
void writePatchLog(const char* format, ...);
