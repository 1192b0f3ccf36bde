#include "app/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/game_queries.h"
#include "package/pe_image.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/string_table.h"

namespace {

const char* const kGameKey = "Software\\Quillstone\\Orvane";
const char* const kGameFolderValue = "MAIN";
const char* const kGameExeName = "OrvaneEmberline.exe";

bool refuse(HINSTANCE instance, const char* text, int code, int& exitCode) {
    showMessage(instance, text, MB_OK | MB_ICONERROR);
    exitCode = code;
    return false;
}

// The string's arguments follow `id`, the last named parameter, which must be
// a plain value for va_start.
bool refuseWithString(HINSTANCE instance, int& exitCode, int code, int id, ...) {
    char text[1024];
    va_list arguments;
    va_start(arguments, id);
    formatStringV(instance, id, text, sizeof text, arguments);
    va_end(arguments);
    return refuse(instance, text, code, exitCode);
}

// Reads the game folder from the registry. Exit code 0 for both refusals:
// the game is simply not installed.
bool readGameFolder(HINSTANCE instance, StartupState& state, int& exitCode) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return refuseWithString(instance, exitCode, 0, kStrNotInstalled);
    // Two spare bytes keep a value of exactly 256 bytes without a terminator in bounds.
    char value[kVersionTextSize + 2] = {};
    DWORD size = kVersionTextSize;
    if (RegQueryValueExA(key, kGameFolderValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
        ERROR_SUCCESS) {
        refuseWithString(instance, exitCode, 0, kStrNotInstalled);
        RegCloseKey(key);
        return false;
    }
    RegCloseKey(key);
    value[size < kVersionTextSize ? size : kVersionTextSize] = '\0';

    size_t length = std::strlen(value);
    bool needsBackslash = length == 0 || value[length - 1] != '\\';
    // A folder whose path to the game executable does not fit in 255
    // characters cannot hold the game as far as this program can tell.
    if (length + (needsBackslash ? 1 : 0) + std::strlen(kGameExeName) >= kVersionTextSize)
        return refuseWithString(instance, exitCode, 1, kStrNotInstalled);
    std::snprintf(state.gameFolder, sizeof state.gameFolder, "%s%s", value, needsBackslash ? "\\" : "");
    std::snprintf(state.gameExePath, sizeof state.gameExePath, "%s%s", state.gameFolder, kGameExeName);
    return true;
}

// The string of a package that cannot be opened; its neutral text is
// packageOpenMessage's.
int packageOpenStringId(PackageOpenResult result) {
    switch (result) {
        case PackageOpenResult::UnrecognizedFormat:
            return kStrUnrecognizedFormat;
        case PackageOpenResult::InvalidExe:
            return kStrInvalidExe;
        case PackageOpenResult::NoResourceSection:
            return kStrNoResources;
        default:
            return kStrNoDataResources;
    }
}

}  // namespace

bool mapImageFile(HINSTANCE instance, const char* path, MappedFile& image, int& exitCode) {
    MapResult mapped = image.open(path, 0, MappedFile::kWholeFile);
    if (mapped == MapResult::mapped) return true;
    image.close();
    int stringId = mapped == MapResult::fileNotOpened       ? kStrCannotOpenOwnFile
                   : mapped == MapResult::mappingNotCreated ? kStrCannotMapOwnFile
                                                            : kStrCannotViewOwnFile;
    return refuseWithString(instance, exitCode, 1, stringId);
}

bool startUp(HINSTANCE instance, StartupState& state, int& exitCode) {
    if (!readGameFolder(instance, state, exitCode)) return false;
    if (!fileExists(state.gameExePath)) return refuseWithString(instance, exitCode, 1, kStrNotInstalled);
    readFileVersion(state.gameExePath, state.installedText, sizeof state.installedText);
    if (!state.installedText[0]) return refuseWithString(instance, exitCode, 1, kStrNotInstalled);

    DWORD length = GetModuleFileNameA(nullptr, state.ownPath, sizeof state.ownPath);
    if (length == 0 || length >= sizeof state.ownPath) state.ownPath[0] = '\0';
    if (!mapImageFile(instance, state.ownPath, state.image, exitCode)) return false;
    PackageOpenResult opened =
        locatePackage(static_cast<const uint8_t*>(state.image.view), uint32_t(state.image.viewLength), state.package);
    if (opened != PackageOpenResult::Opened) {
        state.image.close();
        return refuseWithString(instance, exitCode, 1, packageOpenStringId(opened));
    }
    // Every pass looks entries up by name; without memory for the index they are scanned for.
    if (state.packageNames.build(state.package)) state.package.names = &state.packageNames;

    state.versions = readPackageVersions(state.package);
    state.installedVersion = parseVersionText(state.installedText);
    GateDecision decision = gatePackage(state.versions, state.installedText, state.installedVersion);
    if (decision.verdict == GateVerdict::InstalledTooOld)
        return refuseWithString(instance, exitCode, 1, kStrVersionRequired, versionMajor(decision.required),
                                versionMinor(decision.required), versionMajor(state.installedVersion),
                                versionMinor(state.installedVersion));
    if (decision.verdict == GateVerdict::NotNewer)
        return refuseWithString(instance, exitCode, 1, kStrInstalledIsNewer, state.installedText,
                                state.versions.packageText);
    state.alreadyAtVersion = decision.alreadyAtVersion;
    return true;
}
