#pragma once
// A run's world for the pass tests: a package built in memory, a game folder
// in the scratch folder, a progress window and a PatchContext over them.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "package/pe_image.h"
#include "tests/native/pe_image_builder.h"
#include "tests/wine/scratch_files.h"
#include "ui/message_pump.h"
#include "ui/progress_window.h"
#include "verify/crc32.h"
#include "verify/patch_context.h"

inline std::string crcText(const std::string& bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x",
                  unsigned(crc32Update(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
    return text;
}

// A text as the robot prints it: backslashes escaped.
inline std::string robotEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

inline std::vector<unsigned char> bytesFrom(const std::string& s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

inline bool isReadOnly(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// Names of the files in a folder as the folder spells them, sorted.
std::vector<std::string> folderListing(const std::string& folder);

class InstallFixture {
public:
    // `withWindow` false runs the passes without a progress window.
    void setUp(const std::vector<ResourceItem>& entries, bool withWindow = true);
    void tearDown();

    // game + relative path (backslashes), and file helpers over it.
    std::string gamePath(const std::string& relative) const { return gameDir + relative; }
    void putGameFile(const std::string& relative, const std::string& bytes);
    std::string gameFile(const std::string& relative) const { return readFile(gamePath(relative).c_str()); }
    std::string logText() const;

    std::string gameDir;  // absolute, ends in a backslash
    std::vector<uint8_t> image;
    PackageDirectory package;
    ProgressWindow* progress = nullptr;
    PatchContext context{};
};
