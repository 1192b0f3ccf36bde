/*
 * Sets up and removes the world each pass test runs in: an empty game folder under the current
 * directory, a package image built in memory and located, an optional progress window, and a
 * PatchContext over all three. setUp must run before the file helpers, which build paths on
 * gameDir. tearDown destroys the window, drains the queue, frees the window object, then empties
 * the game folder and removes patch.log. folderListing and logText read results back for
 * assertions.
 */
#include "tests/wine/install_fixture.h"

#include "ui/write_failure.h"

#include <algorithm>

#include "patch/game_files.h"

namespace {

// Deletes everything under folder, depth first; folder must end in a backslash because entry names
// are appended to it directly.
void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The subfolder is emptied first because RemoveDirectoryA only removes an empty
            // directory.
            removeTree(path + "\\");
            RemoveDirectoryA(path.c_str());
        } else {
            removeOwnFile(path.c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

std::vector<std::string> folderListing(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search returns names in whatever order the file system gives, so they are sorted to make
    // comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

void InstallFixture::setUp(const std::vector<ResourceItem>& entries, bool withWindow) {
    takeWriteFailure();  // a failed write of an earlier test is not this one's
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    // The trailing backslash lets gamePath join a relative path with plain concatenation.
    gameDir = std::string(current) + "\\game\\";
    // Leftovers from an earlier test are cleared before the folder is created again.
    removeTree(gameDir);
    CreateDirectoryA(gameDir.c_str(), nullptr);
    std::remove("patch.log");

    image = buildTestImage(entries);
    package = PackageDirectory{};
    locatePackage(image.data(), uint32_t(image.size()), package);

    if (withWindow) {
        // A function-local static is initialised once, so InitCommonControls runs only on the
        // first windowed setUp.
        static bool commonControlsLoaded = (InitCommonControls(), true);
        (void)commonControlsLoaded;
        progress = new ProgressWindow();
        progress->createWindow(GetModuleHandleA(nullptr));
        progress->setTitle(16, "1.85", "1.91");
    }
    // When withWindow is false, progress stays null and the context is built without a window.
    setUpPatchContext(context, 185, 191, progress, &package, gameDir.c_str(), "1.85");
}

void InstallFixture::tearDown() {
    if (progress) {
        if (progress->window) DestroyWindow(progress->window);
        // Messages queued by the destroy are handled while the object still exists, before it is
        // deleted.
        drainMessages();
        delete progress;
        progress = nullptr;
    }
    removeTree(gameDir);
    std::remove("patch.log");
}

void InstallFixture::putGameFile(const std::string& relative, const std::string& bytes) {
    std::string path = gamePath(relative);
    makePathDirectories(path.c_str());
    writeFile(path.c_str(), bytesFrom(bytes));
}

std::string InstallFixture::logText() const {
    // Without a window there is no log control, so the text is empty.
    if (!progress) return "";
    progress->showPendingText();
    // The buffer has one extra byte for the terminator GetWindowTextA writes; the resize to the
    // copied count then drops it.
    std::string text(size_t(GetWindowTextLengthA(progress->logControl)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(progress->logControl, &text[0], int(text.size()))));
    return text;
}
