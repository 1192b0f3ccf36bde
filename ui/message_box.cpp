/*
 * Shows the program's message boxes and sends text to the debugger. Before a box about a run, the
 * progress dialog that the pumps know as the keyboard dialog paints its waiting text, so the box
 * never sits beside an old status. showSystemError gets its text from the system and frees it with
 * LocalFree.
 */
#include "ui/message_box.h"

#include <cstdarg>
#include <cstdio>

#include "ui/dialog_window.h"
#include "ui/message_pump.h"
#include "ui/string_ids.h"
#include "ui/string_table.h"

void debugPrint(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf writes at most 510 characters into 511 bytes but returns the full length it
    // wanted, so the clamp below keeps the LF and terminator inside the buffer: a 600-character
    // text gives 510, with LF at 510 and NUL at 511.
    int written = std::vsnprintf(text, 511, format, arguments);
    va_end(arguments);
    // A formatting error counts as an empty text, so only the LF is sent.
    if (written < 0) written = 0;
    if (written > 510) written = 510;
    text[written] = '\n';
    text[written + 1] = '\0';
    OutputDebugStringA(text);
}

namespace {

// A progress window still open shows its newest text beside a box.
void showProgressText() {
    // fromHandle returns null for any window this class did not create, and then nothing is
    // painted.
    if (DialogWindow* progress = DialogWindow::fromHandle(keyboardDialog())) progress->showPendingText();
}

}  // namespace

void showMessage(HINSTANCE instance, const char* text, UINT style) {
    char caption[256];
    loadCaption(instance, caption, sizeof caption);
    debugPrint("%s", text);
    showProgressText();
    MessageBoxA(nullptr, text, caption, style);
}

void showSystemError(DWORD error) {
    char* text = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text and store its address through the buffer
    // argument, which is why &text is cast; on failure text stays null and the box shows an empty
    // text.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                   error, LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
    char caption[256];
    loadString(GetModuleHandleA(nullptr), kStrErrorCaption, caption, sizeof caption);
    MessageBoxA(nullptr, text ? text : "", caption, MB_OK | MB_ICONASTERISK);
    if (text) LocalFree(text);
}

void showWriteError(int errnoValue, const char* path) {
    char text[256];
    std::snprintf(text, sizeof text, "errno = %d (0x%x), %s", errnoValue, unsigned(errnoValue), path);
    showProgressText();
    MessageBoxA(nullptr, text, "Error in write", MB_OK | MB_ICONINFORMATION);
}
