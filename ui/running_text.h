#pragma once
#include <cstdarg>
#include <cstddef>

// The running text of the progress window keeps at most this many characters
// of older text; the newest line comes on top of that.
constexpr size_t kRunningTextLimit = 30720;
constexpr size_t kLineBufferSize = 4096;

// Removes whole lines (up to and including an LF) from the front of `text`
// while it is longer than kRunningTextLimit; empties it when no LF is left.
// `length` is strlen(text); returns the new length.
size_t trimRunningText(char* text, size_t length);

// Adds one formatted line to the running text the way the window shows it:
// trims the older text first, then appends `line`. `text` holds `length`
// characters and has room for the line and a terminator after them; returns
// the new length.
size_t appendRunningTextLine(char* text, size_t length, const char* line, size_t lineLength);

// Formats one line and ends it with CR LF. The formatted part is cut so that
// CR LF and the terminator always fit in `capacity` (at least 3). Returns the
// line's length.
size_t formatRunningTextLine(char* line, size_t capacity, const char* format, va_list args);
