// The test robot: a second Win32 process that acts as the user. It finds the
// patcher's message boxes and progress dialog, reads what they show and
// presses their buttons. Output is line-based so shell tests can grep it.
//
//   robot box [--press ID] [--text TEXT] [--timeout MS]
//                                              wait for a message box (one whose text holds TEXT)
//   robot dialog [--press-ok] [--wait-enabled] [--wait-text TEXT] [--timeout MS]
//   robot gone [--timeout MS]                  wait until no box or dialog is shown
//   robot status TEXT [--timeout MS]           wait until the progress dialog's status line reads
//                                              TEXT (read without a message, so a busy patcher
//                                              cannot hold the robot up)
//   robot ping [--timeout MS]                  send the progress dialog a message that it
//                                              answers only when its thread serves its window
//   robot close [--timeout MS]                 ask the progress dialog to close (WM_CLOSE, as the
//                                              taskbar's Close does)
//   robot key escape|return|tab|space|alt-f4 [--when-status TEXT] [--timeout MS]
//                                              a key pressed in the progress dialog: posted to the
//                                              control that has the keyboard focus (as soon as the
//                                              status line reads TEXT, when given)
//   robot shot FILE.bmp [--box] [--wait-enabled] [--wait-text TEXT] [--timeout MS]
//                                              save the progress dialog (or a message box) as a
//                                              24-bit BMP
//   robot hold FILE [--timeout MS]             keep FILE open for deleting (sharing all but
//                                              deletion with others) until MS have passed
//   robot manifest FILE.exe                    what the system reads from the program's manifest
//   robot trace [--poll MS] [--press-ok] [--timeout MS]
//                                              when the progress dialog shows, each change of its
//                                              status line and the run's end, as Unix times; says
//                                              "watching" first so a benchmark can start the patch
//                                              after it
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kBoxTextId = 0xFFFF;
const int kBoxIconId = 0x0440;
const int kDialogLogId = 1003;
const int kDialogStatusId = 1005;
const int kDialogBarId = 1006;

std::string windowText(HWND window) {
    if (!window) return "";
    // WM_GETTEXT crosses processes with the text intact (CR LF included).
    LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(got));
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\x%02x", c); out += b; }
        else out += static_cast<char>(c);
    }
    return out;
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

enum class Kind { Box, Dialog };

struct Search {
    Kind kind;
    HWND found;
    const char* text = nullptr;  // a box's text must hold it, when given
};

BOOL CALLBACK findTopWindow(HWND window, LPARAM param) {
    Search* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(window) || className(window) != "#32770") return TRUE;
    int marker = search->kind == Kind::Box ? kBoxTextId : kDialogLogId;
    // The controls do not exist yet while WM_INITDIALOG runs.
    if (!GetDlgItem(window, marker)) return TRUE;
    if (search->text && windowText(GetDlgItem(window, kBoxTextId)).find(search->text) == std::string::npos)
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND waitFor(Kind kind, DWORD timeoutMs, const char* text = nullptr) {
    DWORD start = GetTickCount();
    for (;;) {
        Search search = {kind, nullptr, text};
        EnumWindows(findTopWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            Sleep(100);  // let the window finish painting its controls
            return search.found;
        }
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(50);
    }
}

// 32-bit pixels of a w x h area of `source` at (x, y).
std::vector<DWORD> grab(HDC source, int x, int y, int w, int h) {
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(static_cast<size_t>(w) * h);
    GetDIBits(memory, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// Which system icon the box shows: its icon control is captured from the
// screen, as the user sees it, and compared with each system icon drawn on the
// same background. Icon handles of another process cannot be compared.
const char* iconName(HWND box) {
    HWND iconControl = GetDlgItem(box, kBoxIconId);
    if (!iconControl || !IsWindowVisible(iconControl)) return "none";
    RECT area;
    GetWindowRect(iconControl, &area);
    int w = area.right - area.left, h = area.bottom - area.top;
    if (w <= 0 || h <= 0) return "none";
    HDC screen = GetDC(nullptr);
    std::vector<DWORD> shown = grab(screen, area.left, area.top, w, h);

    struct Named { LPCSTR id; const char* name; } icons[] = {
        {IDI_HAND, "stop"}, {IDI_EXCLAMATION, "exclamation"},
        {IDI_ASTERISK, "information"}, {IDI_QUESTION, "question"}};
    const char* best = "other";
    size_t bestDifference = shown.size() / 10;  // more than 10% different: no match
    for (const Named& icon : icons) {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = SelectObject(memory, bitmap);
        DWORD background = shown[0];
        HBRUSH brush = CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
        RECT all = {0, 0, w, h};
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        DrawIcon(memory, 0, 0, LoadIconA(nullptr, icon.id));
        SelectObject(memory, old);
        HDC source = CreateCompatibleDC(screen);
        SelectObject(source, bitmap);
        std::vector<DWORD> drawn = grab(source, 0, 0, w, h);
        DeleteDC(source);
        DeleteObject(bitmap);
        DeleteDC(memory);
        size_t difference = 0;
        for (size_t i = 0; i < shown.size(); ++i) difference += (shown[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF);
        if (difference < bestDifference) {
            bestDifference = difference;
            best = icon.name;
        }
    }
    ReleaseDC(nullptr, screen);
    return best;
}

void printButtons(HWND box) {
    static const int ids[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO};
    std::string list;
    int defaultId = 0;
    for (int id : ids) {
        HWND button = GetDlgItem(box, id);
        if (!button || !IsWindowVisible(button)) continue;
        if (!list.empty()) list += ",";
        list += std::to_string(id);
        LONG style = GetWindowLongA(button, GWL_STYLE);
        if ((style & 0x0F) == BS_DEFPUSHBUTTON) defaultId = id;
    }
    std::printf("buttons: %s\n", list.c_str());
    std::printf("default: %d\n", defaultId);
}

void press(HWND dialog, int id) {
    // Posted, never sent: a sent click would block the robot inside the
    // patcher's modal loop.
    HWND button = GetDlgItem(dialog, id);
    if (button) PostMessageA(button, BM_CLICK, 0, 0);
    else PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

int runBox(int pressId, const char* text, DWORD timeoutMs) {
    HWND box = waitFor(Kind::Box, timeoutMs, text);
    if (!box) {
        std::printf("error: no message box\n");
        return 1;
    }
    HWND owner = GetWindow(box, GW_OWNER);
    std::printf("caption: %s\n", escaped(windowText(box)).c_str());
    std::printf("text: %s\n", escaped(windowText(GetDlgItem(box, kBoxTextId))).c_str());
    std::printf("icon: %s\n", iconName(box));
    printButtons(box);
    std::printf("owner: %s\n", owner ? escaped(windowText(owner)).c_str() : "none");
    std::fflush(stdout);
    if (pressId) {
        press(box, pressId);
        DWORD start = GetTickCount();
        while (IsWindow(box) && IsWindowVisible(box) && GetTickCount() - start < timeoutMs) Sleep(20);
    }
    return 0;
}

// The window that has the keyboard focus in the dialog's thread.
HWND focusOf(HWND dialog) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// Polls the status line of `dialog` until it reads exactly `text`, after
// the count of files if there is one.
bool waitForStatus(HWND dialog, const char* text, DWORD timeoutMs) {
    HWND status = GetDlgItem(dialog, kDialogStatusId);
    DWORD start = GetTickCount();
    for (;;) {
        char shown[512] = {};
        GetWindowTextA(status, shown, sizeof shown);
        // The line may begin with the run's count of files ("File 3 of 40: ").
        size_t shownLength = std::strlen(shown), textLength = std::strlen(text);
        bool counted = shownLength >= textLength + 2 && std::strcmp(shown + shownLength - textLength, text) == 0 &&
                       std::strncmp(shown + shownLength - textLength - 2, ": ", 2) == 0;
        if (counted || std::strcmp(shown, text) == 0) {
            std::printf("status: %s\n", escaped(shown).c_str());
            return true;
        }
        if (GetTickCount() - start > timeoutMs) {
            std::printf("error: the status line never read %s\n", text);
            return false;
        }
        Sleep(2);
    }
}

int runStatus(const char* text, DWORD timeoutMs) {
    HWND dialog = waitFor(Kind::Dialog, timeoutMs);
    if (!dialog) {
        std::printf("error: no progress dialog\n");
        return 1;
    }
    return waitForStatus(dialog, text, timeoutMs) ? 0 : 1;
}

int runPing(DWORD timeoutMs) {
    HWND dialog = waitFor(Kind::Dialog, timeoutMs);
    if (!dialog) {
        std::printf("error: no progress dialog\n");
        return 1;
    }
    DWORD_PTR result = 0;
    bool answered = SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result) != 0;
    std::printf("answered: %s\n", answered ? "yes" : "no");
    return answered ? 0 : 1;
}

int runClose(DWORD timeoutMs) {
    HWND dialog = waitFor(Kind::Dialog, timeoutMs);
    if (!dialog) {
        std::printf("error: no progress dialog\n");
        return 1;
    }
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    std::printf("closed: %s\n", escaped(windowText(dialog)).c_str());
    return 0;
}

// A key as the system delivers it: a key-down message in the queue of the
// dialog's thread, for the control with the focus (the dialog itself when
// none has it). Alt+F4 comes as a system key with the Alt bit set.
int runKey(const std::string& name, const char* whenStatus, DWORD timeoutMs) {
    static const struct {
        const char* name;
        UINT key;
    } keys[] = {{"escape", VK_ESCAPE}, {"return", VK_RETURN}, {"tab", VK_TAB}, {"space", VK_SPACE}, {"alt-f4", VK_F4}};
    UINT key = 0;
    for (const auto& k : keys)
        if (name == k.name) key = k.key;
    if (!key) {
        std::fprintf(stderr, "robot: unknown key %s\n", name.c_str());
        return 2;
    }
    HWND dialog = waitFor(Kind::Dialog, timeoutMs);
    if (!dialog) {
        std::printf("error: no progress dialog\n");
        return 1;
    }
    if (whenStatus && !waitForStatus(dialog, whenStatus, timeoutMs)) return 1;
    HWND target = focusOf(dialog);
    if (!target || (target != dialog && !IsChild(dialog, target))) target = dialog;
    UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    LPARAM down = 1 | (LPARAM(scan) << 16);
    if (key == VK_F4) {
        const LPARAM altDown = LPARAM(1) << 29;
        PostMessageA(target, WM_SYSKEYDOWN, key, down | altDown);
        PostMessageA(target, WM_SYSKEYUP, key, down | altDown | (LPARAM(3) << 30));
    } else {
        PostMessageA(target, WM_KEYDOWN, key, down);
        if (key == VK_SPACE) PostMessageA(target, WM_CHAR, ' ', down);
        PostMessageA(target, WM_KEYUP, key, down | (LPARAM(3) << 30));
    }
    std::printf("key: %s to %d\n", name.c_str(), target == dialog ? 0 : GetDlgCtrlID(target));
    return 0;
}

int runDialog(bool pressOk, bool waitEnabled, const char* waitText, DWORD timeoutMs) {
    HWND dialog = waitFor(Kind::Dialog, timeoutMs);
    if (!dialog) {
        std::printf("error: no progress dialog\n");
        return 1;
    }
    DWORD start = GetTickCount();
    HWND ok = GetDlgItem(dialog, IDOK);
    while (waitEnabled && !IsWindowEnabled(ok) && GetTickCount() - start < timeoutMs) Sleep(50);
    while (waitText && windowText(GetDlgItem(dialog, kDialogLogId)).find(waitText) == std::string::npos &&
           GetTickCount() - start < timeoutMs)
        Sleep(50);
    DWORD selStart = 0, selEnd = 0;
    HWND log = GetDlgItem(dialog, kDialogLogId);
    SendMessageA(log, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    std::printf("caption: %s\n", escaped(windowText(dialog)).c_str());
    std::printf("status: %s\n", escaped(windowText(GetDlgItem(dialog, kDialogStatusId))).c_str());
    std::printf("log: %s\n", escaped(windowText(log)).c_str());
    std::printf("caret: %lu\n", static_cast<unsigned long>(selEnd));
    std::printf("ok: %s\n", IsWindowEnabled(ok) ? "enabled" : "disabled");
    HWND focus = focusOf(dialog);
    std::printf("focus: %d\n", focus ? GetDlgCtrlID(focus) : 0);
    HWND bar = GetDlgItem(dialog, kDialogBarId);
    if (bar) std::printf("bar: %ld\n", long(SendMessageA(bar, PBM_GETPOS, 0, 0)));
    std::fflush(stdout);
    if (pressOk) {
        press(dialog, IDOK);
        while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - start < timeoutMs) Sleep(20);
    }
    return 0;
}

// The dialog's pixels as the screen shows them, bottom-up 24-bit rows.
bool saveWindowBitmap(HWND window, const char* path) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return false;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    int rows = GetDIBits(memory, bitmap, 0, height, &pixels[0], reinterpret_cast<BITMAPINFO*>(&header),
                         DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (rows != height) return false;

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    header.biSizeImage = static_cast<DWORD>(pixels.size());
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&header, sizeof header, 1, out) == 1 &&
              std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    return std::fclose(out) == 0 && ok;
}

int runShot(const char* path, bool box, bool waitEnabled, const char* waitText, DWORD timeoutMs) {
    if (box) {
        HWND found = waitFor(Kind::Box, timeoutMs);
        Sleep(300);  // let the box finish painting
        if (!found || !saveWindowBitmap(found, path)) {
            std::printf("error: no message box saved\n");
            return 1;
        }
        std::printf("saved: %s\n", path);
        return 0;
    }
    HWND dialog = waitFor(Kind::Dialog, timeoutMs);
    if (!dialog) {
        std::printf("error: no progress dialog\n");
        return 1;
    }
    DWORD start = GetTickCount();
    while (waitEnabled && !IsWindowEnabled(GetDlgItem(dialog, IDOK)) && GetTickCount() - start < timeoutMs) Sleep(50);
    while (waitText && windowText(GetDlgItem(dialog, kDialogLogId)).find(waitText) == std::string::npos &&
           GetTickCount() - start < timeoutMs)
        Sleep(50);
    Sleep(300);  // let the posted caret messages and a repaint through
    if (!saveWindowBitmap(dialog, path)) {
        std::printf("error: could not save %s\n", path);
        return 1;
    }
    std::printf("saved: %s\n", path);
    return 0;
}

int runGone(DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        Search box = {Kind::Box, nullptr}, dialog = {Kind::Dialog, nullptr};
        EnumWindows(findTopWindow, reinterpret_cast<LPARAM>(&box));
        EnumWindows(findTopWindow, reinterpret_cast<LPARAM>(&dialog));
        if (!box.found && !dialog.found) return 0;
        if (GetTickCount() - start > timeoutMs) {
            std::printf("error: a window is still shown\n");
            return 1;
        }
        Sleep(50);
    }
}

const char* runLevelName(ACTCTX_REQUESTED_RUN_LEVEL level) {
    switch (level) {
        case ACTCTX_RUN_LEVEL_AS_INVOKER:
            return "asInvoker";
        case ACTCTX_RUN_LEVEL_HIGHEST_AVAILABLE:
            return "highestAvailable";
        case ACTCTX_RUN_LEVEL_REQUIRE_ADMIN:
            return "requireAdministrator";
        default:
            return "unspecified";
    }
}

const char* windowsName(const GUID& id) {
    static const struct {
        GUID id;
        const char* name;
    } known[] = {
        {{0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}}, "Vista"},
        {{0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}, "7"},
        {{0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}, "8"},
        {{0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}, "8.1"},
        {{0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}, "10"},
    };
    for (const auto& k : known)
        if (IsEqualGUID(k.id, id)) return k.name;
    return "other";
}

// Reads the program's manifest the way the loader does, through an
// activation context, so a manifest the system would not accept shows as
// missing rather than as text that merely looks right.
int runManifest(const char* path) {
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path;
    request.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE context = CreateActCtxA(&request);
    if (context == INVALID_HANDLE_VALUE) {
        std::printf("error: no manifest the system accepts (error %lu)\n", GetLastError());
        return 1;
    }
    SIZE_T size = 0;
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    if (QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &size))
        std::printf("run level: %s\nui access: %lu\n", runLevelName(level.RunLevel),
                    static_cast<unsigned long>(level.UiAccess));

    // Two layouts: 20-byte elements behind the count, or (later systems)
    // 32-byte elements that end in a 64-bit field, behind 8 bytes.
    std::string os;
    QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, nullptr, 0, &size);
    std::vector<BYTE> compatibility(size);
    if (size >= sizeof(DWORD) && QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext,
                                              compatibility.data(), size, &size)) {
        DWORD count = *reinterpret_cast<const DWORD*>(compatibility.data());
        size_t first = 4, stride = 20;
        if (size == 8 + size_t{32} * count) first = 8, stride = 32;
        for (DWORD i = 0; i < count && first + (i + 1) * stride <= size; ++i) {
            COMPATIBILITY_CONTEXT_ELEMENT element;
            std::memcpy(&element, compatibility.data() + first + i * stride, sizeof element);
            if (element.Type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
            if (!os.empty()) os += ",";
            os += windowsName(element.Id);
        }
    }
    std::printf("supported os: %s\n", os.c_str());

    WCHAR dpi[64] = {};
    if (QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", dpi, 64,
                             &size))
        std::printf("dpi aware: %ls\n", dpi);
    else
        std::printf("dpi aware: none\n");

    // The common controls the program gets when it loads them by name: the
    // side-by-side assembly's folder names their version.
    ULONG_PTR cookie = 0;
    if (ActivateActCtx(context, &cookie)) {
        HMODULE controls = LoadLibraryA("comctl32.dll");
        char where[MAX_PATH] = {};
        if (controls) GetModuleFileNameA(controls, where, sizeof where);
        std::printf("common controls: %s\n", escaped(where).c_str());
        if (controls) FreeLibrary(controls);
        DeactivateActCtx(0, cookie);
    }
    ReleaseActCtx(context);
    return 0;
}

// Unix time in seconds, microseconds apart: the same clock a shell reads.
double unixNow() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULONGLONG ticks = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return double(ticks - 116444736000000000ULL) / 1e7;
}

// Times the progress dialog as the user sees it, polling every `pollMs`; the
// status line's changes show which pass is at work. The line is read with
// GetWindowTextA, which for another process's window takes the stored text
// without a message, so the run is never held up.
int runTrace(DWORD pollMs, bool pressOk, DWORD timeoutMs) {
    std::printf("watching\n");
    std::fflush(stdout);
    DWORD start = GetTickCount();
    HWND window = nullptr;
    while (!window) {
        Search search = {Kind::Dialog, nullptr};
        EnumWindows(findTopWindow, reinterpret_cast<LPARAM>(&search));
        window = search.found;
        if (!window && GetTickCount() - start > timeoutMs) {
            std::printf("error: no progress dialog\n");
            return 1;
        }
        if (!window) Sleep(pollMs);
    }
    std::printf("visible: %.6f\n", unixNow());
    std::fflush(stdout);
    HWND ok = GetDlgItem(window, IDOK), status = GetDlgItem(window, kDialogStatusId);
    std::string shown;
    // The dialog shows before the run disables OK: the end is OK enabled
    // again after it was seen disabled.
    bool wasDisabled = false;
    while (!wasDisabled || !IsWindowEnabled(ok)) {
        wasDisabled = wasDisabled || !IsWindowEnabled(ok);
        if (GetTickCount() - start > timeoutMs) {
            std::printf("error: OK never enabled\n");
            return 1;
        }
        char text[512] = {};
        GetWindowTextA(status, text, sizeof text);
        if (shown != text) {
            shown = text;
            std::printf("status: %.6f %s\n", unixNow(), escaped(shown).c_str());
        }
        Sleep(pollMs);
    }
    std::printf("done: %.6f\n", unixNow());
    std::fflush(stdout);
    if (pressOk) press(window, IDOK);
    return 0;
}

}  // namespace

// Another program holding a file the way an installer or a virus scanner
// might: readers that do not share deletion are refused, the loader is not.
// Keeps a file open: shared with every other opener, or with none
// (`exclusive`), so that a program's open, replace or removal of it fails.
int runHold(const char* path, bool exclusive, DWORD timeoutMs) {
    HANDLE file = exclusive ? CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                            : CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("error: cannot hold %s\n", path);
        return 1;
    }
    std::printf("holding: %s\n", path);
    std::fflush(stdout);
    Sleep(timeoutMs);
    CloseHandle(file);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: robot box|dialog|gone|close|key|shot|hold|manifest|trace [options]\n");
        return 2;
    }
    std::string command = argv[1];
    if (command == "manifest" && argc == 3) return runManifest(argv[2]);
    if (command == "trace") {
        DWORD pollMs = 5, traceTimeout = 600000;
        bool pressWhenDone = false;
        for (int i = 2; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--poll" && i + 1 < argc)
                pollMs = std::strtoul(argv[++i], nullptr, 10);
            else if (arg == "--timeout" && i + 1 < argc)
                traceTimeout = std::strtoul(argv[++i], nullptr, 10);
            else if (arg == "--press-ok")
                pressWhenDone = true;
            else
                return 2;
        }
        return runTrace(pollMs, pressWhenDone, traceTimeout);
    }
    DWORD timeoutMs = 20000;
    int pressId = 0;
    bool pressOk = false, waitEnabled = false, exclusive = false, shotBox = false;
    const char* waitText = nullptr;
    const char* boxText = nullptr;
    const char* shotPath = nullptr;
    const char* keyName = nullptr;
    int first = 2;
    if (command == "shot" && argc > 2) shotPath = argv[first++];
    if (command == "key" && argc > 2) keyName = argv[first++];
    const char* statusText = nullptr;
    if (command == "status" && argc > 2) statusText = argv[first++];
    const char* holdPath = nullptr;
    if (command == "hold" && argc > 2) holdPath = argv[first++];
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc) timeoutMs = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--press" && i + 1 < argc) pressId = std::atoi(argv[++i]);
        else if (arg == "--press-ok") pressOk = true;
        else if (arg == "--exclusive") exclusive = true;
        else if (arg == "--box") shotBox = true;
        else if (arg == "--wait-enabled") waitEnabled = true;
        else if (arg == "--wait-text" && i + 1 < argc) waitText = argv[++i];
        else if (arg == "--text" && i + 1 < argc) boxText = argv[++i];
        else if (arg == "--when-status" && i + 1 < argc) statusText = argv[++i];
        else {
            std::fprintf(stderr, "robot: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (command == "hold" && holdPath) return runHold(holdPath, exclusive, timeoutMs);
    if (command == "box") return runBox(pressId, boxText, timeoutMs);
    if (command == "close") return runClose(timeoutMs);
    if (command == "ping") return runPing(timeoutMs);
    if (command == "status" && statusText) return runStatus(statusText, timeoutMs);
    if (command == "key" && keyName) return runKey(keyName, statusText, timeoutMs);
    if (command == "dialog") return runDialog(pressOk, waitEnabled, waitText, timeoutMs);
    if (command == "gone") return runGone(timeoutMs);
    if (command == "shot" && shotPath) return runShot(shotPath, shotBox, waitEnabled, waitText, timeoutMs);
    std::fprintf(stderr, "robot: unknown command %s\n", command.c_str());
    return 2;
}
