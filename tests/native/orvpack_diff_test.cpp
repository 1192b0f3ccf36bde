// orvpack diff, addon, build, list and verify end to end on small folders:
// the built patch, read with the patcher's own reader and run the way the
// patcher runs it, turns every old version into the new one byte for byte.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app/gating.h"
#include "package/ascii_case.h"
#include "patch/delta_apply.h"
#include "tests/native/delta_test_support.h"
#include "tests/native/orvpack_runner.h"
#include "tests/native/pe_image_builder.h"
#include "tools/orvpack/patch_file.h"
#include "tools/orvpack/version_resource.h"
#include "tools/orvpack/version_text.h"
#include "verify/checksum_list.h"
#include "verify/crc32.h"

namespace fs = std::filesystem;

namespace {

// Copies bytes into a std::string, the form that Game values and readFile results take.
std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A minimal executable whose only resource is a version resource for the given version; diff reads
// the game's version from it.
std::string gameExe(const std::string& version) {
    return text(buildTestImage({versionResource(version)}));
}

// Lowers ASCII letters only. The unsigned char cast keeps bytes above 127 from reaching
// std::tolower as negative values.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A game as the patcher sees it: relative paths with backslashes, case ignored.
using Game = std::map<std::string, std::string>;

// Keys are paths relative to folder, with '/' turned into '\' and lowered, so "Data/Same.BIN" and
// "DATA/same.bin" both become "data\same.bin". A folder holding both would keep only one of them.
Game gameOf(const std::string& folder) {
    Game game;
    for (auto& [relative, bytes] : folderContents(folder)) {
        std::string name = relative;
        for (char& c : name)
            if (c == '/') c = '\\';
        game[lower(name)] = bytes;
    }
    return game;
}

// Writes stub.exe into dir: patcherStubResources plus one small resource of type id 3, the stub
// that every build here uses.
void putStub(const ScratchFolder& dir) {
    ResourceItem icon;
    icon.type = ResourceKey::fromId(3);
    icon.name = ResourceKey::fromId(1);
    icon.data = {1, 2, 3};
    std::vector<ResourceItem> items = patcherStubResources();
    items.push_back(icon);
    writeFile(dir / "stub.exe", buildTestImage(items));
}

// Runs build on dir/package with dir/stub.exe. A non-zero exit is recorded as a failure without
// stopping the test, and the output path is returned either way.
std::string build(const ScratchFolder& dir, const std::string& package, const std::string& exe) {
    RunResult run = runOrvpack({"build", dir / package, "-o", dir / exe, "--stub", dir / "stub.exe"});
    EXPECT_EQ(0, run.exitCode) << run.err;
    return dir / exe;
}

// The package entry of a version's checksum list, named as the patcher names it.
std::string listEntryName(const std::string& version) {
    // The name comes from the major and minor parts of the parsed version, so it can be compared
    // with the patch's own entry names; 64 bytes is the room given to checksumListName.
    char name[64];
    VersionNumber number = parseVersionText(version.c_str());
    checksumListName(name, sizeof name, versionMajor(number), versionMinor(number));
    return name;
}

// The names a checksum list holds, in lower case, as the patcher's reader finds them.
std::set<std::string> listNames(const std::string& list) {
    std::set<std::string> names;
    // The reader walks the list's bytes in the string; next returns false after the last line.
    ChecksumListReader reader(list.data(), list.size());
    ChecksumEntry line;
    while (reader.next(line)) names.insert(lower(line.name));
    return names;
}

// Whether a game's file is as a version's list has it: a named file matches
// (or is absent on an optional line); a file the list does not name is absent.
// The first line that names the file decides, as in the patcher.
bool versionHas(const std::string& list, const std::string& name, const Game& game) {
    // An empty file counts as absent, so an empty file and a missing one both pass an optional
    // line such as "+empty.txt 00000000".
    auto it = game.find(name);
    bool absent = it == game.end() || it->second.empty();
    ChecksumListReader reader(list.data(), list.size());
    ChecksumEntry line;
    while (reader.next(line)) {
        // Names compare without regard to ASCII case, so a line naming Data\Same.bin decides for
        // the key data\same.bin.
        if (!equalsIgnoringAsciiCase(line.name, name.c_str())) continue;
        if (absent) return line.optional;
        const std::string& bytes = it->second;
        // A present file passes when entryAccepts takes the CRC-32 of its whole content, started
        // from 0.
        return entryAccepts(line, crc32Update(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // No line names the file, so it passes only when it is absent or empty.
    return absent;
}

// Checks the names in the set's sorted lower-case order. At the first failure, why becomes "<name>
// differs" when the game has the file, or "<name> missing" when it does not, and the check stops.
bool crcListAccepts(const std::string& list, const Game& game, std::string& why) {
    for (const std::string& name : listNames(list))
        if (!versionHas(list, name, game)) {
            why = name + (game.count(name) ? " differs" : " missing");
            return false;
        }
    return true;
}

std::string entryText(const PatchEntry& e) {
    return std::string(reinterpret_cast<const char*>(e.data), e.size);
}

// Called after every entry the run applies, with the game as it stands.
using StateCheck = std::function<void(const std::string& entry, const Game& game)>;

// What the patcher does with a patch package for a game at `installed`:
// gating, the installed game checked against its list, every version step
// from the installed version on (a delta needs its target on disk), then the
// whole files of ALL. False with the reason when the run would fail.
bool runPatch(const PatchFile& patch, const std::string& installed, Game& game, std::string& why,
              const StateCheck& afterEntry = nullptr) {
    // The target and the lowest version the patch accepts come from text entries; an empty
    // REQUIRED_FOR_PATCH.TXT text is passed to gating as 0.
    std::string target = patch.text("VERSION\\VERSION.TXT");
    std::string required = patch.text("VERSION\\REQUIRED_FOR_PATCH.TXT");
    // Anything but "1" in ISPATCH.TXT (an add-on has "0") is refused before any file is looked at,
    // as is any verdict from gatePatchText other than Accepted.
    if (patch.text("VERSION\\ISPATCH.TXT") != "1" ||
        gatePatchText(target.c_str(), required.empty() ? 0 : parseVersionText(required.c_str()), installed.c_str())
                .verdict != GateVerdict::Accepted) {
        why = "refused by gating";
        return false;
    }
    std::vector<PatchEntry> entries = patch.entries();
    // Finds an entry by name, ignoring ASCII case; the first match wins.
    auto entry = [&](const std::string& name) -> const PatchEntry* {
        for (const PatchEntry& e : entries)
            if (!strcasecmp(e.name.c_str(), name.c_str())) return &e;
        return nullptr;
    };
    auto listOf = [&](const std::string& version) { return entry(listEntryName(version)); };
    // The installed game must match its own version's list before any step runs; if there is no
    // list for that version, the run fails.
    const PatchEntry* list = listOf(installed);
    if (!list || !crcListAccepts(entryText(*list), game, why)) {
        why = "installed game not accepted: " + why;
        return false;
    }
    // The lambda runs for each step that forEachVersionStep yields between the installed and the
    // target version. It sets why before returning false, and a false stepsRun ends the run.
    bool stepsRun = forEachVersionStep(parseVersionText(installed.c_str()), parseVersionText(target.c_str()),
                                       [&](VersionNumber step) {
        // The step's entries start with its version and a dash: for the step at 1.85 the prefix
        // "1.85-" picks up "1.85-1.91\DATA\GENERAL.BIN.UPD".
        std::string prefix = versionText(step) + "-";
        for (const PatchEntry& e : entries) {
            if (strncasecmp(e.name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
            // Drops the step folder and the last extension: "1.85-1.91\DATA\GENERAL.BIN.UPD" gives
            // "DATA\GENERAL.BIN.UPD", then "DATA\GENERAL.BIN", then the key "data\general.bin".
            std::string rest = e.name.substr(e.name.find('\\') + 1);
            std::string file = lower(rest.substr(0, rest.rfind('.')));
            auto it = game.find(file);
            // Each delta, removals included, needs the file it patches to be present; an empty
            // file still counts as present here.
            if (it == game.end()) {
                why = e.name + ": target missing";
                return false;
            }
            ByteRange delta{e.data, e.size};
            // A delta whose first byte is DeltaKindRemove deletes the file instead of producing
            // content, as Gone.txt's 1-byte entry does.
            if (e.size > 0 && e.data[0] == DeltaKindRemove) {
                game.erase(it);
            } else {
                // RecordingSink collects the new bytes in memory. They replace the old content
                // only once the apply reports built, so a failed apply leaves the game unchanged.
                RecordingSink sink;
                const std::string& old = it->second;
                DeltaOutcome outcome =
                    applyDelta(ByteRange{reinterpret_cast<const uint8_t*>(old.data()), old.size()}, delta, sink);
                if (outcome.result != DeltaResult::built) {
                    why = e.name + ": apply failed " + std::to_string(int(outcome.result));
                    return false;
                }
                it->second = text(sink.out);
            }
            // afterEntry sees the game after every applied entry: the points at which a real run
            // could be cut short.
            if (afterEntry) afterEntry(e.name, game);
        }
        return true;
    });
    if (!stepsRun) return false;
    // ALL entries are written whole after every step. Each is keyed by its name past "ALL\" in
    // lower case, replacing any file of that name.
    for (const PatchEntry& e : entries)
        if (!strncasecmp(e.name.c_str(), "ALL\\", 4)) {
            game[lower(e.name.substr(4))] = entryText(e);
            if (afterEntry) afterEntry(e.name, game);
        }
    // Last, the patched game must match the target version's list.
    const PatchEntry* newList = listOf(target);
    if (!newList || !crcListAccepts(entryText(*newList), game, why)) {
        why = "patched game not accepted: " + why;
        return false;
    }
    return true;
}

// Two versions of a small game whose files change in every way a patch meets.
struct TwoVersions {
    ScratchFolder dir;
    // same.bin is unchanged; inplace.bin has three bytes flipped; general.bin loses a block and
    // gains another; Gone.txt is removed; Case.DAT changes only in letter case; emptied.bin
    // becomes empty; fresh.bin is new.
    TwoVersions() {
        putStub(dir);
        Bytes same = randomBytes(50000, 1), general = randomBytes(60000, 2), inplace = randomBytes(40000, 3);
        writeFile(dir / "old/OrvaneEmberline.exe", gameExe("1.85"));
        writeFile(dir / "old/Data/same.bin", same);
        writeFile(dir / "old/Data/inplace.bin", inplace);
        writeFile(dir / "old/Data/general.bin", general);
        writeFile(dir / "old/Data/Gone.txt", "removed in 1.91\r\n");
        writeFile(dir / "old/Maps/Case.DAT", "a map");
        writeFile(dir / "old/empty.txt", "");
        writeFile(dir / "old/Data/emptied.bin", "not for long");

        writeFile(dir / "new/OrvaneEmberline.exe", gameExe("1.91"));
        writeFile(dir / "new/Data/same.bin", same);
        inplace[1000] ^= 1, inplace[1001] ^= 2, inplace[1002] ^= 4;
        writeFile(dir / "new/Data/inplace.bin", inplace);
        // general.bin keeps its first 20000 bytes, gains 3000 new ones and resumes at byte 30000,
        // so 60000 - 10000 + 3000 = 53000 bytes.
        Bytes grown(general.begin(), general.begin() + 20000);
        Bytes inserted = randomBytes(3000, 4);
        grown.insert(grown.end(), inserted.begin(), inserted.end());
        grown.insert(grown.end(), general.begin() + 30000, general.end());
        writeFile(dir / "new/Data/general.bin", grown);
        writeFile(dir / "new/MAPS/case.dat", "a map");
        writeFile(dir / "new/empty.txt", "");
        writeFile(dir / "new/Data/emptied.bin", "");
        writeFile(dir / "new/Data/New/fresh.bin", randomBytes(7000, 5));
    }
    // Diff from old at 1.85 to new at 1.91, accepting games from 1.80, into dir/pkg; any extra
    // arguments are appended.
    RunResult diff(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"diff", dir / "old",  dir / "new", "--from", "1.85",     "--to",
                                         "1.91", "--requires", "1.80",      "-o",     dir / "pkg"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runOrvpack(args);
    }
};

TEST(OrvpackDiff, PackageFolderHoldsEveryKindOfEntry) {
    TwoVersions v;
    RunResult run = v.diff();
    ASSERT_EQ(0, run.exitCode) << run.err;
    // Worked out from TwoVersions: same.bin, case.dat and empty.txt are unchanged; inplace.bin,
    // general.bin and emptied.bin are changed; Gone.txt is removed; fresh.bin and the executable
    // are whole.
    EXPECT_NE(std::string::npos, run.out.find("3 unchanged, 3 changed, 1 removed, 2 whole")) << run.out;
    EXPECT_NE(std::string::npos, run.err.find("--requires 1.80 accepts games from 1.80")) << run.err;

    std::map<std::string, size_t> sizes;
    for (auto& [name, bytes] : folderContents(v.dir / "pkg")) sizes[name] = bytes.size();
    std::vector<std::string> names;
    for (auto& [name, size] : sizes) names.push_back(name);
    // Names sort by byte, so step entries come before ALL, CRC and VERSION. Unchanged and removed
    // files still get step entries, and the executable is carried whole in ALL, not as a delta.
    EXPECT_EQ((std::vector<std::string>{
                  "1.85-1.91/Data/Gone.txt.UPD", "1.85-1.91/Data/emptied.bin.UPD", "1.85-1.91/Data/general.bin.UPD",
                  "1.85-1.91/Data/inplace.bin.UPD", "1.85-1.91/Data/same.bin.UPD", "1.85-1.91/MAPS/case.dat.UPD",
                  "1.85-1.91/empty.txt.UPD", "ALL/Data/New/fresh.bin", "ALL/OrvaneEmberline.exe", "CRC/1.85/CRC.CRC",
                  "CRC/1.91/CRC.CRC", "VERSION/ISPATCH.TXT", "VERSION/REQUIRED_FOR_PATCH.TXT", "VERSION/VERSION.TXT"}),
              names);
    // An unchanged file costs the same 25 bytes whatever its size: same.bin holds 50000 bytes and
    // case.dat 5, yet both entries are 25.
    EXPECT_EQ(25u, sizes["1.85-1.91/Data/same.bin.UPD"]);
    EXPECT_EQ(25u, sizes["1.85-1.91/MAPS/case.dat.UPD"]);
    // Three flipped bytes give a 44-byte entry for a 40000-byte file.
    EXPECT_EQ(44u, sizes["1.85-1.91/Data/inplace.bin.UPD"]);
    // A removal entry is a single byte.
    EXPECT_EQ(1u, sizes["1.85-1.91/Data/Gone.txt.UPD"]);
    EXPECT_EQ("1.91\r\n", readFile(v.dir / "pkg/VERSION/VERSION.TXT"));
    EXPECT_EQ("1\r\n", readFile(v.dir / "pkg/VERSION/ISPATCH.TXT"));
    EXPECT_EQ("1.80\r\n", readFile(v.dir / "pkg/VERSION/REQUIRED_FOR_PATCH.TXT"));

    std::string list = readFile(v.dir / "pkg/CRC/1.91/CRC.CRC");
    Bytes fresh = randomBytes(7000, 5);
    char line[64];
    // A whole file's line is its path with backslashes, a space and its CRC-32 as eight lower-case
    // hex digits, ending in CRLF.
    std::snprintf(line, sizeof line, "Data\\New\\fresh.bin %08x\r\n", crc32Update(0, fresh.data(), fresh.size()));
    EXPECT_NE(std::string::npos, list.find(line)) << list;
    EXPECT_NE(std::string::npos, list.find("+empty.txt 00000000\r\n")) << "empty files are optional lines";
    EXPECT_NE(std::string::npos, list.find("+Data\\emptied.bin 00000000\r\n"));
    // Eight lines, one for each file of the new game: the executable, same, inplace, general,
    // case.dat, empty.txt, emptied.bin and fresh.bin.
    EXPECT_EQ(8, std::count(list.begin(), list.end(), '\n'));
}

TEST(OrvpackDiff, BuiltPatchTurnsTheOldGameIntoTheNewOne) {
    TwoVersions v;
    ASSERT_EQ(0, v.diff().exitCode);
    PatchFile patch;
    std::string error;
    // build writes patch.exe, and open reads it back with the patcher's own reader.
    ASSERT_TRUE(patch.open(build(v.dir, "pkg", "patch.exe"), error)) << error;
    Game game = gameOf(v.dir / "old");
    std::string why;
    // Starts from the old folder as a Game, which must end equal to the new one.
    ASSERT_TRUE(runPatch(patch, "1.85", game, why)) << why;
    EXPECT_EQ(gameOf(v.dir / "new"), game);

    // The same input gives the same package, however many threads encode it.
    ASSERT_EQ(0, runOrvpack({"diff", v.dir / "old", v.dir / "new", "--from", "1.85", "--to", "1.91", "--requires",
                             "1.80", "-o", v.dir / "pkg1", "--jobs", "1"})
                     .exitCode);
    // --jobs 1 forces a single thread, and both package folders must match file for file.
    EXPECT_EQ(folderContents(v.dir / "pkg"), folderContents(v.dir / "pkg1"));
}

// A file of 2 GiB or more is beyond what a delta can describe: unchanged, it
// stays where it is and is only listed; changed, or new, the diff stops.
TEST(OrvpackDiff, FilesOf2GiBOrMoreStayInPlaceOrStopTheDiff) {
    const uint64_t big = uint64_t(1) << 31;  // one byte more than a delta's sizes hold
    // Makes a file of size bytes with the single byte mark at offset at. resize_file leaves the
    // rest reading as zeros, so the file is never written in full.
    auto sparse = [](const std::string& path, uint64_t size, uint64_t at, char mark) {
        fs::create_directories(fs::path(path).parent_path());
        { std::ofstream(path, std::ios::binary); }
        fs::resize_file(path, size);
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(std::streamoff(at));
        f.put(mark);
    };
    {
        TwoVersions v;
        // Same size and same last byte in both versions, so the file is unchanged.
        sparse(v.dir / "old/Data/huge.pak", big, big - 1, 'x');
        sparse(v.dir / "new/Data/huge.pak", big, big - 1, 'x');
        RunResult run = v.diff();
        ASSERT_EQ(0, run.exitCode) << run.err;
        // No step entry is made for it, yet both lists still name it, so verify and the patcher
        // check it.
        EXPECT_NE(std::string::npos, run.out.find("1 unchanged file(s) of 2 GiB or more stay in place")) << run.out;
        EXPECT_FALSE(fs::exists(v.dir / "pkg/1.85-1.91/Data/huge.pak.UPD"));
        for (const char* list : {"pkg/CRC/1.85/CRC.CRC", "pkg/CRC/1.91/CRC.CRC"})
            EXPECT_NE(std::string::npos, readFile(v.dir / list).find("Data\\huge.pak ")) << list;
    }
    struct Case {
        const char* what;
        uint64_t newSize;
        bool inOld;
        const char* message;
    } cases[] = {
        {"changed in its last byte", big, true, "a delta cannot describe it"},
        {"grown from 2 GiB", big + 1, true, "a delta cannot describe it"},
        {"new in NEW", big, false, "a package cannot carry it whole"},
    };
    for (const Case& c : cases) {
        TwoVersions v;
        if (c.inOld) sparse(v.dir / "old/Data/huge.pak", big, big - 1, 'x');
        sparse(v.dir / "new/Data/huge.pak", c.newSize, big - 1, 'y');
        RunResult run = v.diff();
        // Each case must fail with exit 2, name huge.pak and its reason, and leave no pkg folder
        // behind.
        EXPECT_EQ(2, run.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(std::string::npos, run.err.find("huge.pak")) << c.what << ": " << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << c.what << ": " << run.err;
        EXPECT_FALSE(fs::exists(v.dir / "pkg")) << c.what;
    }
}

TEST(OrvpackDiff, ListShowsWhatEachEntryIs) {
    TwoVersions v;
    ASSERT_EQ(0, v.diff().exitCode);
    std::string exe = build(v.dir, "pkg", "patch.exe");
    RunResult list = runOrvpack({"list", exe});
    ASSERT_EQ(0, list.exitCode) << list.err;
    for (const char* expected : {"patch to 1.91 for games from 1.80", "1.85-1.91 unchanged", "1.85-1.91 removal",
                                 "1.85-1.91 in place, 3 bytes", "ALL: written by every patch run", "1.91, 8 lines",
                                 "\"1.91\"", "14 entries", "1.85-1.91 makes an empty file"})
        EXPECT_NE(std::string::npos, list.out.find(expected)) << expected << "\n" << list.out;
    RunResult json = runOrvpack({"list", exe, "--json"});
    ASSERT_EQ(0, json.exitCode);
    // The JSON names entries as stored, in upper case, with each backslash escaped.
    EXPECT_NE(std::string::npos, json.out.find("{\"name\": \"1.85-1.91\\\\DATA\\\\SAME.BIN.UPD\", \"size\": 25, "
                                               "\"kind\": \"delta\", \"detail\": \"1.85-1.91 unchanged\"}"))
        << json.out;
    EXPECT_NE(std::string::npos, json.out.find("\"version\": \"1.91\""));
}

TEST(OrvpackDiff, VerifyChecksAGameFolderAgainstEitherList) {
    TwoVersions v;
    ASSERT_EQ(0, v.diff().exitCode);
    std::string exe = build(v.dir, "pkg", "patch.exe");
    // Without --version the folder is checked against the target's list; with --version 1.85 it is
    // checked against the old one.
    EXPECT_EQ(0, runOrvpack({"verify", exe, v.dir / "new"}).exitCode);
    EXPECT_EQ(0, runOrvpack({"verify", exe, v.dir / "old", "--version", "1.85"}).exitCode);

    // Upper-case names, as the patcher writes whole files: still the same game.
    fs::rename(v.dir / "new/Data/New/fresh.bin", v.dir / "new/Data/New/FRESH.BIN");
    fs::rename(v.dir / "new/Data", v.dir / "new/DATA");
    EXPECT_EQ(0, runOrvpack({"verify", exe, v.dir / "new"}).exitCode);

    writeFile(v.dir / "new/DATA/same.bin", "changed");
    fs::remove(v.dir / "new/DATA/inplace.bin");
    fs::remove(v.dir / "new/empty.txt");  // optional: not reported
    RunResult run = runOrvpack({"verify", exe, v.dir / "new"});
    EXPECT_EQ(1, run.exitCode);
    Bytes same = randomBytes(50000, 1);
    char differs[96];
    std::snprintf(differs, sizeof differs, "Data\\same.bin: differs (expected %08x, found %08x)\n",
                  crc32Update(0, same.data(), same.size()),
                  crc32Update(0, reinterpret_cast<const uint8_t*>("changed"), 7));
    EXPECT_EQ("Data\\inplace.bin: missing\n" + std::string(differs), run.out);
    // 2 of 8: same.bin and inplace.bin. The missing empty.txt is on an optional line and does not
    // count.
    EXPECT_NE(std::string::npos, run.err.find("2 of 8 files do not match version 1.91")) << run.err;
    // The patch holds no list for 1.70, so verify stops with 2 instead of 1.
    EXPECT_EQ(2, runOrvpack({"verify", exe, v.dir / "new", "--version", "1.70"}).exitCode);
}

// Three versions, two steps: whatever version a game is at, running the
// steps from there and then ALL gives the new game. A run cut short after
// any entry leaves a game that a rerun accepts: every file is as one version
// of the run's chain has it, and the game executable still tells the
// installed version until the ALL pass writes it.
TEST(OrvpackDiff, VersionStepsBringEveryOlderGameToTheNewOne) {
    ScratchFolder dir;
    putStub(dir);
    // Each file's content at 1.85, 1.88 and 1.91; nullptr means absent at that version. The
    // executable is the exception: it is always written from gameExe.
    struct File {
        const char* path;
        const char* at185;
        const char* at188;
        const char* at191;
    } files[] = {
        {"OrvaneEmberline.exe", nullptr, nullptr, nullptr},
        {"Data/steady.bin", "steady", "steady", "steady"},
        {"Data/each.bin", "one", "two", "three"},
        {"Data/born188.bin", nullptr, "born", "born and grown"},
        {"Data/brief188.bin", nullptr, "here for one version", nullptr},
        {"Data/died188.bin", "dies", nullptr, nullptr},
        {"Data/died191.bin", "dies later", "dies later", nullptr},
        {"Data/again.bin", "first", nullptr, "second"},
        {"Data/born191.bin", nullptr, nullptr, "new"},
        {"Data/Case.bin", "c", "c2", "c3"},
    };
    const char* versions[] = {"1.85", "1.88", "1.91"};
    for (int v = 0; v < 3; ++v)
        for (const File& f : files) {
            const char* content = v == 0 ? f.at185 : v == 1 ? f.at188 : f.at191;
            // At 1.88 Case.bin is written as DATA/CASE.BIN, so its name changes letter case at
            // both steps.
            std::string path = std::string(versions[v]) + "/" +
                               (v == 1 && !std::strcmp(f.path, "Data/Case.bin") ? "DATA/CASE.BIN" : f.path);
            if (!std::strcmp(f.path, "OrvaneEmberline.exe"))
                writeFile(dir / path, gameExe(versions[v]));
            else if (content)
                writeFile(dir / path, std::string(content) + std::string(2000, 'x'));
        }
    // The newest folder comes first with --to; the --from pairs follow, here 1.88 before 1.85.
    RunResult run = runOrvpack({"diff", dir / "1.91", "--to", "1.91", "--from", "1.88", dir / "1.88", "--from", "1.85",
                                dir / "1.85", "-o", dir / "pkg"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    // brief188 exists only at 1.88, so a 1.88 game keeps it after the patch; diff warns about it
    // instead of refusing.
    EXPECT_NE(std::string::npos, run.err.find("brief188.bin of 1.88 stays on games patched from that version"))
        << run.err;
    EXPECT_TRUE(fs::exists(dir / "pkg/1.85-1.88/Data/each.bin.UPD"));
    EXPECT_TRUE(fs::exists(dir / "pkg/1.88-1.91/Data/each.bin.UPD"));
    EXPECT_TRUE(fs::exists(dir / "pkg/ALL/Data/born188.bin")) << "1.85 games never had it: carried whole";
    EXPECT_FALSE(fs::exists(dir / "pkg/1.88-1.91/Data/born188.bin.UPD"));
    EXPECT_TRUE(fs::exists(dir / "pkg/ALL/OrvaneEmberline.exe")) << "the executable changes last, whole";
    for (auto& [name, bytes] : folderContents(dir / "pkg"))
        EXPECT_EQ(std::string::npos, lower(name).find("orvaneemberline.exe.upd")) << name;
    // With no --requires, the lowest --from, 1.85, becomes the required version.
    EXPECT_EQ("1.85\r\n", readFile(dir / "pkg/VERSION/REQUIRED_FOR_PATCH.TXT"));

    // The list of every version of the chain, each naming every file of its version.
    for (const char* version : versions) {
        std::string list = readFile(dir / ("pkg/CRC/" + std::string(version) + "/CRC.CRC"));
        // Each list has as many names as its version's game has files, and it accepts every one of
        // them.
        EXPECT_EQ(gameOf(dir / version).size(), listNames(list).size()) << version;
        for (auto& [name, bytes] : gameOf(dir / version))
            EXPECT_TRUE(versionHas(list, name, gameOf(dir / version))) << name;
    }

    PatchFile patch;
    std::string error;
    ASSERT_TRUE(patch.open(build(dir, "pkg", "patch.exe"), error)) << error;
    std::vector<std::string> lists;
    // Picks the three lists out of the built patch in version order, 1.85, 1.88, 1.91, for the
    // state check.
    for (const char* version : versions)
        for (const PatchEntry& e : patch.entries())
            if (!strcasecmp(e.name.c_str(), listEntryName(version).c_str()))
                lists.push_back(entryText(e));
    ASSERT_EQ(3u, lists.size());
    // Runs from 1.85 (two steps) and from 1.88 (one step); 1.91 is the target itself.
    for (size_t from : {0, 1}) {
        const std::string installed = versions[from];
        const std::string installedExe = gameExe(installed);
        size_t states = 0;
        StateCheck everyStateAccepted = [&](const std::string& entry, const Game& game) {
            ++states;
            std::set<std::string> names;
            // The names of every list from the installed version on, so a file can be checked
            // against any version the run passes through.
            for (size_t v = from; v < lists.size(); ++v)
                for (const std::string& name : listNames(lists[v])) names.insert(name);
            for (const std::string& name : names) {
                bool someVersion = false;
                for (size_t v = from; v < lists.size(); ++v)
                    someVersion = someVersion || versionHas(lists[v], name, game);
                // At each cut point every file must be as some version of the chain has it, so a
                // rerun from a partly patched game is still accepted.
                EXPECT_TRUE(someVersion) << installed << ", cut after " << entry << ": " << name
                                         << " is at no version of the chain";
            }
            // Until an ALL entry is written, the executable must still be the installed one, so a
            // rerun gates on the same installed version.
            if (strncasecmp(entry.c_str(), "ALL\\", 4) != 0) {
                EXPECT_EQ(installedExe, game.at("orvaneemberline.exe"))
                    << installed << ", cut after " << entry << ": the executable moved on before the ALL pass";
            }
        };
        Game game = gameOf(dir / versions[from]);
        std::string why;
        EXPECT_TRUE(runPatch(patch, installed, game, why, everyStateAccepted)) << installed << ": " << why;
        Game expected = gameOf(dir / "1.91");
        if (from == 1) expected["data\\brief188.bin"] = game["data\\brief188.bin"];  // stays, as warned
        EXPECT_EQ(expected, game) << installed;
        // More than 5 cut points must have been seen, so the check covered many states, not one.
        EXPECT_LT(5u, states) << installed;
    }
}

// Names with spaces (and one starting with "+") are written between double
// quotes; every other name stays as before. The patch, the patcher's reader
// and verify all take them.
TEST(OrvpackDiff, NamesWithSpacesAreQuotedInTheLists) {
    ScratchFolder dir;
    putStub(dir);
    writeFile(dir / "old/OrvaneEmberline.exe", gameExe("1.85"));
    writeFile(dir / "new/OrvaneEmberline.exe", gameExe("1.91"));
    // A folder and a file name with spaces, a name starting with "+", and a new name starting with
    // a space.
    writeFile(dir / "old/Sound Effects/Door 1.wav", randomBytes(9000, 7));
    writeFile(dir / "new/Sound Effects/Door 1.wav", randomBytes(9100, 8));
    writeFile(dir / "old/+plus.bin", "plus");
    writeFile(dir / "new/+plus.bin", "plus");
    writeFile(dir / "new/ leading space.txt", "new");
    writeFile(dir / "old/plain.txt", "plain");
    writeFile(dir / "new/plain.txt", "plain");
    RunResult run = runOrvpack({"diff", dir / "old", dir / "new", "--from", "1.85", "--to", "1.91", "-o", dir / "pkg"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::string list = readFile(dir / "pkg/CRC/1.91/CRC.CRC");
    // Putting "\n" before the list lets its first line match "\n" + start as well.
    for (const char* start : {"\" leading space.txt\" ", "\"+plus.bin\" ", "\"Sound Effects\\Door 1.wav\" ",
                              "OrvaneEmberline.exe ", "plain.txt "})
        EXPECT_NE(std::string::npos, ("\n" + list).find(std::string("\n") + start)) << start << "\n" << list;
    // Six quote marks make three quoted names: " leading space.txt", "+plus.bin" and the Door
    // 1.wav path. Plain names and the executable stay bare.
    EXPECT_EQ(3, std::count(list.begin(), list.end(), '"') / 2);

    PatchFile patch;
    std::string error;
    ASSERT_TRUE(patch.open(build(dir, "pkg", "patch.exe"), error)) << error;
    Game game = gameOf(dir / "old");
    std::string why;
    ASSERT_TRUE(runPatch(patch, "1.85", game, why)) << why;
    EXPECT_EQ(gameOf(dir / "new"), game);

    EXPECT_EQ(0, runOrvpack({"verify", dir / "patch.exe", dir / "new"}).exitCode);
    writeFile(dir / "new/Sound Effects/Door 1.wav", "changed");
    RunResult bad = runOrvpack({"verify", dir / "patch.exe", dir / "new"});
    EXPECT_EQ(1, bad.exitCode);
    // verify reports the quoted name without its quotes.
    EXPECT_NE(std::string::npos, bad.out.find("Sound Effects\\Door 1.wav: differs")) << bad.out;
}

// Random chains of game versions, the way publishers' games change: files
// kept, edited in place, grown, cut, blocks moved, emptied, removed, added,
// renamed in letter case, names with spaces. Each seed makes a package with
// diff and build, and running it from every older version gives the newest
// game byte for byte. ORVANE_ROUNDTRIP_SEEDS sets how many seeds (make bench
// runs many more).
struct RandomGames {
    uint64_t state;
    // The seed is multiplied and offset by 7, so seed 0 does not give a state of 0, on which the
    // shifts below would stay at 0.
    explicit RandomGames(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 7) {}
    // One xorshift step on the 64-bit state, then the upper 32 bits of the state times a constant,
    // reduced modulo bound; bound must be above 0.
    uint32_t next(uint32_t bound) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return uint32_t(((state * 0x2545F4914F6CDD1Dull) >> 32) % bound);
    }
    // Paths of zero to two folder parts and a file name. Two times in three a number from 0 to 39
    // is appended, so names repeat and can collide in letter case.
    std::string name() {
        static const char* parts[] = {"Data", "Maps", "sound", "Sound Effects", "Levels", "+extra", "a b", "x"};
        static const char* files[] = {"world.dat", "Door 1.wav",  "config.bin", "readme.txt",
                                      "+plus.pak", "Level 2.map", "e",          "Theme.ogg"};
        std::string path;
        for (uint32_t depth = next(3); depth > 0; --depth) path += std::string(parts[next(8)]) + "/";
        return path + files[next(8)] + (next(3) ? std::to_string(next(40)) : "");
    }
    std::string changed(const std::string& old) {
        std::string bytes = old;
        size_t n = bytes.size();
        // Each of the eight kinds of change is picked one time in eight.
        switch (next(8)) {
            case 0:
                return bytes;  // unchanged
            case 1:            // a few bytes in place
                // XOR with 1 to 200 always changes the byte; up to three bytes change, and an
                // empty file stays as it is.
                for (int i = 0; n && i < 3; ++i) bytes[next(uint32_t(n))] ^= char(1 + next(200));
                return bytes;
            case 2:
                // Inserts up to 4999 random bytes at a random position; randomBytes is seeded from
                // the current state.
                return bytes.insert(n ? next(uint32_t(n)) : 0, text(randomBytes(next(5000), state)));
            case 3:
                // erase clamps the count to the bytes left, so it may cut the file off at the
                // chosen position.
                return n ? bytes.erase(next(uint32_t(n)), next(4000)) : bytes;
            case 4:  // two blocks swapped
                if (n > 10) {
                    // Swaps the two halves: for n = 11, half = 5, and the result is bytes 5..10
                    // followed by bytes 0..4.
                    size_t half = n / 2;
                    return bytes.substr(half) + bytes.substr(0, half);
                }
                return bytes;
            case 5:
                return "";
            case 6:
                // New content of up to 29999 bytes, unrelated to the old.
                return text(randomBytes(next(30000), state));
            default:
                // Appends up to 2999 random bytes.
                return bytes + text(randomBytes(next(3000), state));
        }
    }
};

TEST(OrvpackRoundTrip, RandomChainsOfVersionsPatchByteForByte) {
    const char* seedsText = std::getenv("ORVANE_ROUNDTRIP_SEEDS");
    // Four seeds unless the variable is set; a value that atoi cannot read gives 0 seeds.
    const int seeds = seedsText ? std::atoi(seedsText) : 4;
    int runs = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomGames games{uint64_t(seed)};
        ScratchFolder dir;
        putStub(dir);
        const char* versions[] = {"1.85", "1.88", "1.91"};
        // 2 or 3 versions: first is 1 for two versions (1.88 and 1.91) and 0 for three.
        const size_t count = 2 + games.next(2);
        const size_t first = 3 - count;
        std::map<std::string, std::string> game;  // lower-case name -> (name as spelled, bytes)
        std::map<std::string, std::string> spelled;
        // Up to 12 files; a name whose lower-case form is already taken is skipped, so a game may
        // hold fewer.
        for (int f = 0; f < 12; ++f) {
            std::string name = games.name();
            if (game.count(lower(name))) continue;
            game[lower(name)] = text(randomBytes(games.next(40000), uint64_t(seed * 100 + f)));
            spelled[lower(name)] = name;
        }
        // The first version writes the initial game; each later version is derived from the one
        // before.
        for (size_t v = first; v < 3; ++v) {
            if (v > first) {
                std::map<std::string, std::string> next;
                for (auto& [key, bytes] : game) {
                    // About one file in ten is removed at each step.
                    if (games.next(10) == 0) continue;  // removed
                    next[key] = games.changed(bytes);
                    // One time in eight, the first letter of the file's name changes case while
                    // the key stays the same; the new spelling holds for this version and later
                    // ones.
                    if (games.next(8) == 0) {  // the same file, another letter case
                        std::string& name = spelled[key];
                        // With no '/' in the name, npos + 1 wraps to 0, the name's first
                        // character.
                        size_t at = name.find_last_of('/') + 1;
                        if (at < name.size())
                            name[at] = char(std::isupper(name[at]) ? std::tolower(name[at]) : std::toupper(name[at]));
                    }
                }
                for (int f = 0; f < 3; ++f) {  // added
                    std::string name = games.name();
                    // A new name may not collide, case ignored, with a file of the new version or
                    // the previous one, so a name removed in this step is not added back.
                    if (next.count(lower(name)) || game.count(lower(name))) continue;
                    next[lower(name)] = text(randomBytes(games.next(20000), games.state));
                    spelled[lower(name)] = name;
                }
                game = next;
            }
            // Every version folder gets the executable for its own version.
            writeFile(dir / (std::string(versions[v]) + "/OrvaneEmberline.exe"), gameExe(versions[v]));
            for (auto& [key, bytes] : game) writeFile(dir / (std::string(versions[v]) + "/" + spelled[key]), bytes);
        }
        // Same argument shape as the three-version test: the newest folder with --to, then one
        // --from pair for each older version.
        std::vector<std::string> args = {"diff", dir / "1.91", "--to", "1.91"};
        for (size_t v = first; v + 1 < 3; ++v) {
            args.push_back("--from");
            args.push_back(versions[v]);
            args.push_back(dir / versions[v]);
        }
        args.push_back("-o");
        args.push_back(dir / "pkg");
        RunResult run = runOrvpack(args, 120);
        ASSERT_EQ(0, run.exitCode) << run.err;
        PatchFile patch;
        std::string error;
        ASSERT_TRUE(patch.open(build(dir, "pkg", "patch.exe"), error)) << error;
        // Runs from every older version of the chain, not only the oldest.
        for (size_t v = first; v + 1 < 3; ++v) {
            Game installed = gameOf(dir / versions[v]);
            std::string why;
            ASSERT_TRUE(runPatch(patch, versions[v], installed, why)) << versions[v] << ": " << why;
            // Files that a middle version added and the newest removed stay on
            // games patched from that version; diff warns about them.
            Game expected = gameOf(dir / "1.91");
            // A file left on the game but absent from 1.91 is expected only when diff's stderr
            // names it followed by " of ", the warning for files a middle version added. The key's
            // backslashes are turned to '/' to match that text.
            for (auto& [name, bytes] : installed) {
                std::string slashes = name;
                for (char& c : slashes)
                    if (c == '\\') c = '/';
                if (!expected.count(name) && lower(run.err).find(slashes + " of ") != std::string::npos)
                    expected[name] = bytes;
            }
            EXPECT_EQ(expected, installed) << versions[v];
            ++runs;
        }
    }
    // Printed so that a run with many seeds shows how many patch runs were checked.
    std::printf("round trip: %d seeds, %d runs from an older version, all byte for byte\n", seeds, runs);
}

TEST(OrvpackDiff, RefusesFoldersAndVersionsThatCannotMakeAWorkingPatch) {
    struct Case {
        const char* what;
        std::function<void(TwoVersions&)> fault;
        std::vector<std::string> versions;
        const char* message;
    };
    const std::vector<std::string> usual = {"--from", "1.85", "--to", "1.91"};
    // Each case breaks the TwoVersions folders or passes bad version flags, and each must be
    // refused with exit 2 and a message naming the problem.
    const Case cases[] = {
        {"NEW without the game executable", [](TwoVersions& v) { fs::remove(v.dir / "new/OrvaneEmberline.exe"); },
         usual, "holds no OrvaneEmberline.exe"},
        {"NEW's game at another version",
         [](TwoVersions& v) { writeFile(v.dir / "new/OrvaneEmberline.exe", gameExe("1.90")); }, usual,
         "reports FileVersion \"1.90\", not --to 1.91"},
        {"OLD's game at another version",
         [](TwoVersions& v) { writeFile(v.dir / "old/OrvaneEmberline.exe", gameExe("1.84")); }, usual,
         "not --from 1.85"},
        {"a version the patcher would print otherwise",
         [](TwoVersions&) {},
         {"--from", "1.85", "--to", "1.9"},
         "write versions as the patcher does"},
        {"--from not older than --to", [](TwoVersions&) {}, {"--from", "1.91", "--to", "1.91"}, "not older"},
        {"a step the patcher never runs", [](TwoVersions&) {}, {"--from", "1.95", "--to", "2.01"}, "would never run"},
        {"--requires above --from",
         [](TwoVersions&) {},
         {"--from", "1.85", "--to", "1.91", "--requires", "1.86"},
         "would refuse games at 1.85"},
        {"two names that are one on Windows", [](TwoVersions& v) { writeFile(v.dir / "new/DATA/SAME.BIN", "x"); },
         usual, "differ only in letter case"},
        {"a backslash in a Linux name, beside the file it would alias",
         [](TwoVersions& v) { writeFile(v.dir / "new/Data\\same.bin", "x"); }, usual, "backslash"},
        {"a colon", [](TwoVersions& v) { writeFile(v.dir / "new/a:b.bin", "x"); }, usual, "':'"},
        {"a question mark", [](TwoVersions& v) { writeFile(v.dir / "new/q?.bin", "x"); }, usual, "'?'"},
        {"a device name", [](TwoVersions& v) { writeFile(v.dir / "new/Data/CON", "x"); }, usual, "device name CON"},
        {"a device name with an extension, lower case", [](TwoVersions& v) { writeFile(v.dir / "old/lpt1.txt", "x"); },
         usual, "device name lpt1"},
        {"a name ending in a dot", [](TwoVersions& v) { writeFile(v.dir / "new/trail.", "x"); }, usual,
         "ending in a dot"},
        {"a folder ending in a space", [](TwoVersions& v) { writeFile(v.dir / "new/Maps /a.bin", "x"); }, usual,
         "ending in a dot or a space"},
        {"a control character", [](TwoVersions& v) { writeFile(v.dir / "new/tab\there", "x"); }, usual,
         "not printable ASCII"},
        {"a game path longer than the patcher reaches",
         [](TwoVersions& v) { writeFile(v.dir / ("new/" + std::string(60, 'd') + "/" + std::string(70, 'f')), "x"); },
         usual, "at most 127 characters"},
        {"a name too long for an entry",
         [](TwoVersions& v) { writeFile(v.dir / ("new/" + std::string(125, 'n')), "x"); }, usual, "longer than 127"},
        {"a FIFO in a game folder", [](TwoVersions& v) { ::mkfifo((v.dir / "old/Data/pipe").c_str(), 0600); }, usual,
         "FIFO"},
    };
    for (const Case& c : cases) {
        TwoVersions v;
        c.fault(v);
        // The bad folders are always old and new, written into pkg; the version flags come last.
        std::vector<std::string> args = {"diff", v.dir / "old", v.dir / "new", "-o", v.dir / "pkg"};
        args.insert(args.end(), c.versions.begin(), c.versions.end());
        RunResult run = runOrvpack(args, 20);
        EXPECT_EQ(2, run.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << c.what << ": " << run.err;
        EXPECT_FALSE(fs::exists(v.dir / "pkg")) << c.what;
        size_t leftovers = 0;
        // Counts top-level names that start with a dot, so a hidden temporary left by a refused
        // diff fails the case.
        for (auto& e : fs::directory_iterator(v.dir.path())) leftovers += e.path().filename().string()[0] == '.';
        EXPECT_EQ(0u, leftovers) << c.what;
    }
    // An existing package folder is replaced only when asked.
    TwoVersions v;
    writeFile(v.dir / "pkg/OLD.TXT", "an earlier package");
    // pkg already exists, so a plain diff is refused with exit 2 and OLD.TXT stays. --force
    // replaces the folder whole.
    EXPECT_EQ(2, v.diff().exitCode);
    EXPECT_TRUE(fs::exists(v.dir / "pkg/OLD.TXT"));
    ASSERT_EQ(0, v.diff({"--force"}).exitCode);
    EXPECT_FALSE(fs::exists(v.dir / "pkg/OLD.TXT"));
    EXPECT_TRUE(fs::exists(v.dir / "pkg/VERSION/VERSION.TXT"));
}

TEST(OrvpackAddon, AddOnPackageCarriesItsFilesAndTheirList) {
    ScratchFolder dir;
    putStub(dir);
    writeFile(dir / "maps/Maps/north.map", "north");
    writeFile(dir / "maps/readme.txt", "read me");
    // An add-on packs one folder under a display name and the lowest game version it needs.
    RunResult run =
        runOrvpack({"addon", dir / "maps", "--name", "Ember Maps", "--requires", "1.20", "-o", dir / "pkg"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("Ember Maps\r\n", readFile(dir / "pkg/VERSION/NAME.TXT"));
    EXPECT_EQ("0\r\n", readFile(dir / "pkg/VERSION/ISPATCH.TXT"));
    EXPECT_EQ("1.20\r\n", readFile(dir / "pkg/VERSION/REQUIRED_FOR_ADDONS.TXT"));
    // The add-on's files go under ADD with their folder structure kept; NAME.TXT carries the name,
    // and ISPATCH.TXT carries "0".
    EXPECT_EQ("north", readFile(dir / "pkg/ADD/Maps/north.map"));
    char list[96];
    std::snprintf(list, sizeof list, "Maps\\north.map %08x\r\nreadme.txt %08x\r\n",
                  crc32Update(0, reinterpret_cast<const uint8_t*>("north"), 5),
                  crc32Update(0, reinterpret_cast<const uint8_t*>("read me"), 7));
    // The list is filed under the required version 1.20 and holds exactly the two files, sorted,
    // with backslashes and CRLF.
    EXPECT_EQ(list, readFile(dir / "pkg/CRC/1.20/CRC.CRC"));
    RunResult listed = runOrvpack({"list", build(dir, "pkg", "addon.exe")});
    EXPECT_NE(std::string::npos, listed.out.find("add-on \"Ember Maps\" for games from 1.20")) << listed.out;
    EXPECT_NE(std::string::npos, listed.out.find("ADD: written by every run"));
    // A name with a line break is refused with exit 2.
    EXPECT_EQ(
        2,
        runOrvpack({"addon", dir / "maps", "--name", "Two\nLines", "--requires", "1.20", "-o", dir / "p2"}).exitCode);
}

TEST(VersionResource, FileVersionIsReadFromTheBlockThePatcherAsksFor) {
    std::string version, error;
    // The block that versionResource writes by default is the one read.
    Bytes exe = buildTestImage({versionResource("1.91")});
    ASSERT_TRUE(readFileVersionText(exe.data(), exe.size(), version, error)) << error;
    EXPECT_EQ("1.91", version);
    // The same version under the block "040704b0" is not found, and version is left empty.
    Bytes german = buildTestImage({versionResource("1.91", "040704b0")});
    EXPECT_FALSE(readFileVersionText(german.data(), german.size(), version, error));
    EXPECT_EQ("", version);
    // An image with a data entry but no version resource is refused too.
    Bytes none = buildTestImage({dataEntry("A", "b")});
    EXPECT_FALSE(readFileVersionText(none.data(), none.size(), version, error));
    // Cut anywhere: refused or read, never a read outside the bytes.
    for (size_t cut = 0; cut < exe.size(); cut += 3) readFileVersionText(exe.data(), cut, version, error);
}

}  // namespace
