// What orvpack refuses so that a publisher never ships a patch that fails on
// a player's machine: names Windows cannot hold, packages the patcher would
// refuse or fail on, damaged patches as gates in a pipeline, and usage
// errors, each with its message and exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "patch/byte_sum.h"
#include "tests/native/delta_test_support.h"
#include "tests/native/orvpack_runner.h"
#include "tests/native/pe_image_builder.h"
#include "tools/orvpack/patch_file.h"
#include "verify/crc32.h"

namespace fs = std::filesystem;

namespace {

// Copies the bytes one for one into a std::string, so NUL bytes and bytes above 0x7F survive, as
// the random-byte cases below need.
std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Writes stub.exe from patcherStubResources plus one extra type-3 (icon) resource, id 1, holding
// three bytes. Every build in these tests passes this image through --stub.
void putStub(const ScratchFolder& dir) {
    ResourceItem icon;
    icon.type = ResourceKey::fromId(3);
    icon.name = ResourceKey::fromId(1);
    icon.data = {1, 2, 3};
    std::vector<ResourceItem> items = patcherStubResources();
    items.push_back(icon);
    writeFile(dir / "stub.exe", buildTestImage(items));
}

// Encodes one delta field through storeDeltaField, so the tests share the packer's byte order, and
// returns its four bytes as a string that can be concatenated into delta bytes.
std::string field(int32_t value) {
    uint8_t b[4];
    storeDeltaField(b, value);
    return std::string(reinterpret_cast<char*>(b), 4);
}

// CRC-32 seeded with 0, printed as eight lowercase hexadecimal digits with zero padding, so a
// value of 0x1a2b prints as "00001a2b". This is the value form the checksum lists below carry
// after each name.
std::string crcText(const std::string& bytes) {
    char value[16];
    std::snprintf(value, sizeof value, "%08x",
                  crc32Update(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return value;
}

// The 25-byte delta of an unchanged file.
std::string unchanged(const std::string& bytes) {
    // The delta is a kind byte of 1 and six fields: the size three times, two zeros and the byte
    // sum of the bytes. For "abc" the fields are 3, 3, 3, 0, 0 and byteSum("abc"), giving 1 + 6 *
    // 4 = 25 bytes.
    int32_t n = int32_t(bytes.size());
    return std::string(1, '\1') + field(n) + field(n) + field(n) + field(0) + field(0) +
           field(byteSum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A small patch package as `diff` lays it out, which build accepts.
struct Package {
    // Each Package has its own scratch folder, so the cases below cannot see one another's faults.
    ScratchFolder dir;
    // The file contents, not the file names. The CRC lists are computed from these strings, so the
    // 1.91 list matches what the unchanged A.bin delta and the ALL copy of New.bin produce.
    const std::string a = "the file DATA\\A.BIN", fresh = "new in 1.91";
    // Lays out a patch from 1.85 to 1.91 whose lines all end in CRLF. It holds three VERSION
    // texts, a checksum list for each version, a step delta for A.bin, and New.bin in ALL. The
    // 1.91 list names both files, so nothing it names is missing.
    Package() {
        putStub(dir);
        writeFile(dir / "pkg/VERSION/VERSION.TXT", "1.91\r\n");
        writeFile(dir / "pkg/VERSION/ISPATCH.TXT", "1\r\n");
        writeFile(dir / "pkg/VERSION/REQUIRED_FOR_PATCH.TXT", "1.85\r\n");
        writeFile(dir / "pkg/CRC/1.85/CRC.CRC", "Data\\A.bin " + crcText(a) + "\r\n");
        writeFile(dir / "pkg/CRC/1.91/CRC.CRC",
                  "Data\\A.bin " + crcText(a) + "\r\nData\\New.bin " + crcText(fresh) + "\r\n");
        writeFile(dir / "pkg/1.85-1.91/Data/A.bin.UPD", unchanged(a));
        writeFile(dir / "pkg/ALL/Data/New.bin", fresh);
    }
    // `extra` is appended after the fixed arguments, for flags such as --no-check. The run is
    // killed after 30 seconds.
    RunResult build(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"build", dir / "pkg", "-o", dir / "patch.exe", "--stub", dir / "stub.exe"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runOrvpack(args, 30);
    }
};

// A case that exits 2 only means something if the untouched package builds, which is why the first
// check uses ASSERT and stops the test on failure.
TEST(OrvpackRefusals, PackagesThePatcherWouldRefuseOrFailOn) {
    {
        Package p;
        RunResult run = p.build();
        ASSERT_EQ(0, run.exitCode) << "the well-formed package builds: " << run.err;
    }
    struct Case {
        const char* what;
        std::function<void(Package&)> fault;
        const char* message;
    };
    // Returns a fault that overwrites one file under pkg/. It captures by value, so the bytes
    // outlive the call that made it. The path is a string literal, so its pointer stays valid.
    auto put = [](const char* path, std::string bytes) {
        return [=](Package& p) { writeFile(p.dir / ("pkg/" + std::string(path)), bytes); };
    };
    // Built as a kind byte of 0, five fields and the literal bytes themselves. The case below
    // appends the byte sum 12345, and the checker is expected to name it as not matching.
    const std::string literal = "literal bytes";
    const std::string literalOnly = std::string(1, '\0') + field(int32_t(literal.size())) + field(0) + field(0) +
                                    field(int32_t(literal.size())) + field(0) + literal;
    // Each message is found as a substring, so some cases give only its distinctive tail. The
    // NUL-byte list is built with an explicit length so that its embedded NUL stays in the string.
    // The last case writes a one-byte kind-2 delta for A.bin while the 1.91 list still names that
    // file.
    const Case cases[] = {
        {"no VERSION.TXT", [](Package& p) { fs::remove(p.dir / "pkg/VERSION/VERSION.TXT"); },
         "VERSION\\VERSION.TXT: missing"},
        {"a version the patcher reads as 1.09", put("VERSION/VERSION.TXT", "1.9\r\n"),
         "\"1.9\" is no version as the patcher prints one (it reads 1.09)"},
        {"a version the patcher reads as 10.10", put("VERSION/VERSION.TXT", "1.910\r\n"), "(it reads 10.10)"},
        {"a malformed required version", put("VERSION/REQUIRED_FOR_PATCH.TXT", "one\r\n"),
         "VERSION\\REQUIRED_FOR_PATCH.TXT: \"one\" is no version"},
        {"no ISPATCH.TXT", [](Package& p) { fs::remove(p.dir / "pkg/VERSION/ISPATCH.TXT"); },
         "VERSION\\ISPATCH.TXT: missing"},
        {"an ISPATCH.TXT that is neither 0 nor 1", put("VERSION/ISPATCH.TXT", "yes\r\n"), "neither 1"},
        {"an add-on without its name", put("VERSION/ISPATCH.TXT", "0\r\n"), "VERSION\\NAME.TXT: missing"},
        {"a delta of an unknown kind", put("1.85-1.91/Data/A.bin.UPD", "\x07" + field(1)),
         "1.85-1.91\\DATA\\A.BIN.UPD: a delta the patcher rejects: it has the unknown kind 7"},
        {"an empty delta", put("1.85-1.91/Data/A.bin.UPD", ""), "it is empty"},
        {"a delta cut off", put("1.85-1.91/Data/A.bin.UPD", std::string(1, '\1') + field(100) + field(100)),
         "cut off before a pair"},
        {"a negative size", put("1.85-1.91/Data/A.bin.UPD", std::string(1, '\1') + field(-5) + field(0) + field(0)),
         "negative size"},
        {"a copy from outside the old file",
         put("1.85-1.91/Data/A.bin.UPD",
             std::string(1, '\1') + field(10) + field(10) + field(10) + field(5) + field(0) + field(0)),
         "copies from outside the old file"},
        {"a pair past the new size",
         put("1.85-1.91/Data/A.bin.UPD",
             std::string(1, '\1') + field(10) + field(20) + field(20) + field(0) + field(0) + field(0)),
         "produces more bytes than its new size"},
        {"a literal run past the delta's end",
         put("1.85-1.91/Data/A.bin.UPD",
             std::string(1, '\0') + field(50) + field(0) + field(0) + field(50) + field(0) + "short"),
         "literal run past its end"},
        {"a wrong byte sum on literal bytes alone", put("1.85-1.91/Data/A.bin.UPD", literalOnly + field(12345)),
         "byte sum that does not match"},
        {"a list line without a value", put("CRC/1.85/CRC.CRC", "Data\\A.bin\r\n"),
         "CRC\\1.85\\CRC.CRC: a checksum list the patcher misreads: line 1 has no name and value"},
        {"a list line of garbage after the name", put("CRC/1.85/CRC.CRC", "Data\\A.bin zz\r\n"),
         "line 1 has no hexadecimal value"},
        {"a list whose last line lacks LF", put("CRC/1.85/CRC.CRC", "Data\\A.bin 1"), "line 1 does not end in LF"},
        {"a list holding a NUL byte", put("CRC/1.85/CRC.CRC", std::string("Data\\A.bin 1\r\n\0\r\n", 16)), "NUL byte"},
        {"a list line too long", put("CRC/1.85/CRC.CRC", std::string(1100, 'x') + " 1\r\n"), "longer than 1023"},
        {"a list of garbage bytes", put("CRC/1.91/CRC.CRC", text(randomBytes(3000, 11))), "misreads"},
        {"the new list naming a file nothing makes",
         [](Package& p) {
             // Keeps the valid list and appends a line naming a file that is not under ALL and has
             // no delta.
             writeFile(p.dir / "pkg/CRC/1.91/CRC.CRC",
                       readFile(p.dir / "pkg/CRC/1.91/CRC.CRC") + "Data\\Ghost.bin 1\r\n");
         },
         "names DATA\\GHOST.BIN, which the package neither carries nor leaves in place"},
        {"the new list naming a file a step removes",
         [](Package& p) { writeFile(p.dir / "pkg/1.85-1.91/Data/A.bin.UPD", std::string(1, '\2')); },
         "names DATA\\A.BIN"},
    };
    for (const Case& c : cases) {
        // A fresh package each time, so only this one fault is present.
        Package p;
        c.fault(p);
        RunResult run = p.build();
        // Exit code 2 is a refusal. The damage tests below expect 1 for failures.
        EXPECT_EQ(2, run.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << c.what << ": " << run.err;
        // Every refusal has to name the flag that overrides it.
        EXPECT_NE(std::string::npos, run.err.find("--no-check")) << c.what;
        // A refused build must leave no output behind.
        EXPECT_FALSE(fs::exists(p.dir / "patch.exe")) << c.what;
        // The same faulty package builds when its checks are skipped, which shows the refusal
        // comes from the checks and not from a failure to pack.
        RunResult anyway = p.build({"--no-check"});
        EXPECT_EQ(0, anyway.exitCode) << c.what << ": --no-check builds it\n" << anyway.err;
    }
    // The output inside the package folder would become an entry of the next build.
    Package p;
    // The output path lies under pkg/. Exit code 2 and no OUT.EXE show the refusal happens before
    // anything is written.
    RunResult inside = runOrvpack({"build", p.dir / "pkg", "-o", p.dir / "pkg/OUT.EXE", "--stub", p.dir / "stub.exe"});
    EXPECT_EQ(2, inside.exitCode);
    EXPECT_NE(std::string::npos, inside.err.find("lies inside the package folder")) << inside.err;
    EXPECT_FALSE(fs::exists(p.dir / "pkg/OUT.EXE"));

    // Any PE is no stub: the game's own executable is refused.
    writeFile(p.dir / "game.exe", buildTestImage({versionResource("1.85")}));
    // game.exe carries only a version resource, without the dialog, AVI and icon resources that
    // putStub's image has.
    RunResult game = runOrvpack({"build", p.dir / "pkg", "-o", p.dir / "patch.exe", "--stub", p.dir / "game.exe"});
    EXPECT_EQ(2, game.exitCode);
    EXPECT_NE(std::string::npos, game.err.find("not a patcher stub")) << game.err;
    EXPECT_FALSE(fs::exists(p.dir / "patch.exe"));
}

// Each refused name, met by diff (in OLD and in NEW), addon and build: exit
// 2 and the file named; nothing is written.
TEST(OrvpackRefusals, NamesWindowsCannotHold) {
    // `message` is a substring of the refusal, and `name` is a relative path whose '/' makes
    // subfolders. "Folder./a.bin" therefore creates a folder named "Folder.", and "Data\\X.BIN" is
    // a single file whose name holds a backslash on Linux.
    struct Case {
        std::string name;
        const char* message;
    } cases[] = {
        {"Data\\X.BIN", "backslash"},
        {"a:b.bin", "holds ':'"},
        {"q?.bin", "holds '?'"},
        {"star*.bin", "holds '*'"},
        {"less<.bin", "holds '<'"},
        {"more>.bin", "holds '>'"},
        {"pipe|.bin", "holds '|'"},
        {"quote\".bin", "holds '\"'"},
        {"bell\a.bin", "not printable ASCII"},
        {"caf\xC3\xA9.bin", "not printable ASCII"},
        {"trail.", "ending in a dot or a space"},
        {"Folder./a.bin", "ending in a dot or a space"},
        {"space .bin ", "ending in a dot or a space"},
        {"CON", "device name CON"},
        {"con.txt", "device name con"},
        {"Data/Nul.dat", "device name Nul"},
        {"aux", "device name aux"},
        {"PRN.log", "device name PRN"},
        {"COM1", "device name COM1"},
        {"lpt9.x.y", "device name lpt9"},
    };
    // A 1.85 and a 1.91 game executable, written into old/ and new/ so that diff finds both
    // versions.
    const std::string exe = text(buildTestImage({versionResource("1.85")}));
    const std::string exe191 = text(buildTestImage({versionResource("1.91")}));
    for (const Case& c : cases) {
        // Each name is tried in four places: in OLD and in NEW for diff, as add-on content, and
        // under ALL in a package.
        for (const char* command : {"diff old", "diff new", "addon", "build"}) {
            ScratchFolder dir;
            putStub(dir);
            writeFile(dir / "old/OrvaneEmberline.exe", exe);
            writeFile(dir / "new/OrvaneEmberline.exe", exe191);
            // "diff old" puts the name in old/, "build" puts it in pkg/ALL/, and "diff new" and
            // "addon" both put it in new/.
            std::string where = std::string(command) == "diff old" ? "old/"
                                : std::string(command) == "build"  ? "pkg/ALL/"
                                                                   : "new/";
            // The file's content does not matter: one byte.
            writeFile(dir / (where + c.name), "x");
            std::vector<std::string> args;
            // A prefix test, true for both "diff old" and "diff new".
            if (std::string(command).rfind("diff", 0) == 0)
                args = {"diff", dir / "old", dir / "new", "--from", "1.85", "--to", "1.91", "-o", dir / "out"};
            else if (std::string(command) == "addon")
                args = {"addon", dir / "new", "--name", "Maps", "--requires", "1.20", "-o", dir / "out"};
            else
                args = {"build", dir / "pkg", "-o", dir / "out", "--stub", dir / "stub.exe", "--no-check"};
            RunResult run = runOrvpack(args, 30);
            EXPECT_EQ(2, run.exitCode) << command << " " << c.name << "\n" << run.err;
            EXPECT_NE(std::string::npos, run.err.find(c.message)) << command << " " << c.name << ": " << run.err;
            // The name up to its first '/' must appear in the message. "Data/Nul.dat" looks for
            // "Data" and "Folder./a.bin" looks for "Folder.". For a name without '/', find gives
            // npos and substr keeps the whole name.
            EXPECT_NE(std::string::npos, run.err.find(c.name.substr(0, c.name.find('/')))) << run.err;
            // No output folder means nothing was written before the refusal.
            EXPECT_FALSE(fs::exists(dir / "out")) << command << " " << c.name;
        }
    }
    // A path too long for the patcher's buffers in a game folder of 128 characters.
    ScratchFolder dir;
    writeFile(dir / "old/OrvaneEmberline.exe", exe);
    writeFile(dir / "new/OrvaneEmberline.exe", exe191);
    // The relative path is 100 + 1 + 27 = 128 characters, which is the length the expected message
    // reports.
    writeFile(dir / ("new/" + std::string(100, 'd') + "/" + std::string(27, 'f')), "x");
    RunResult run = runOrvpack({"diff", dir / "old", dir / "new", "--from", "1.85", "--to", "1.91", "-o", dir / "out"});
    EXPECT_EQ(2, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("is 128 characters long; the patcher reaches game files of at most 127"))
        << run.err;
    // Two names that are one file on Windows, in whatever order they sort.
    writeFile(dir / "addon/A.bin", "1");
    // B.bin sorts between "A.bin" and "a.BIN" in byte order, so the clash is found even when the
    // two names are not neighbours.
    writeFile(dir / "addon/B.bin", "2");
    writeFile(dir / "addon/a.BIN", "3");
    // The add-on folder reuses the folder above, and the run expects the same exit code 2.
    run = runOrvpack({"addon", dir / "addon", "--name", "Maps", "--requires", "1.20", "-o", dir / "out"});
    EXPECT_EQ(2, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("differ only in letter case")) << run.err;
}

// list and verify as gates: a damaged patch fails them with a count.
TEST(OrvpackRefusals, DamagedPatchesFailListAndVerify) {
    // Six 20000-byte random files are added under ALL. They cannot be compressed much, so cutting
    // the file's end removes real entry bytes.
    Package p;
    for (int i = 0; i < 6; ++i)
        writeFile(p.dir / ("pkg/ALL/F" + std::to_string(i) + ".BIN"), text(randomBytes(20000, i)));
    // --no-check, because only the damage matters here.
    ASSERT_EQ(0, p.build({"--no-check"}).exitCode);
    // An empty game folder gives verify something to run against.
    fs::create_directories(p.dir / "game");
    std::string whole = readFile(p.dir / "patch.exe");
    // The intact patch lists with exit code 0, so the failures below come from the damage alone.
    EXPECT_EQ(0, runOrvpack({"list", p.dir / "patch.exe"}).exitCode);

    // Cut: the directory is whole but the last entries' bytes are gone.
    writeFile(p.dir / "cut.exe", whole.substr(0, whole.size() - 50000));
    RunResult list = runOrvpack({"list", p.dir / "cut.exe"});
    EXPECT_EQ(1, list.exitCode);
    // 13 entries: three VERSION texts, two checksum lists, the delta, New.bin and the six added
    // files.
    EXPECT_NE(std::string::npos, list.err.find("of 13 entries are damaged")) << list.err;
    RunResult json = runOrvpack({"list", p.dir / "cut.exe", "--json"});
    EXPECT_EQ(1, json.exitCode);
    // The JSON output must not report zero damaged entries.
    EXPECT_EQ(std::string::npos, json.out.find("\"damagedEntries\": 0}")) << json.out;
    // verify fails with exit code 1 because of the damage, even against an empty folder.
    RunResult verify = runOrvpack({"verify", p.dir / "cut.exe", p.dir / "game", "--version", "1.85"});
    EXPECT_EQ(1, verify.exitCode) << verify.err;
    EXPECT_NE(std::string::npos, verify.err.find("entries are damaged")) << verify.err;

    // A directory that claims 65535 entries: read within the file, each
    // looked up once, every one found damaged or not.
    PatchFile patch;
    std::string error;
    ASSERT_TRUE(patch.open(p.dir / "patch.exe", error)) << error;
    // The directory's address minus the image base is used as an index into the file's bytes.
    size_t directory = size_t(patch.package().typeDirectory - patch.package().imageBase);
    std::string many = whole;
    // Bytes 12 and 13 form a 16-bit little-endian count, and 0xFF 0xFF makes it 65535.
    many[directory + 12] = '\xFF';
    many[directory + 13] = '\xFF';
    writeFile(p.dir / "many.exe", many);
    // This run gets 60 seconds, which bounds how long reading that many entries may take.
    list = runOrvpack({"list", p.dir / "many.exe"}, 60);
    EXPECT_EQ(1, list.exitCode) << list.err;
    EXPECT_NE(std::string::npos, list.err.find("entries are damaged")) << list.err;
}

// Each usage error must be exactly one line on stderr, ending in a newline and naming the matching
// --help. The second part checks that unwritable outputs give exit code 1.
TEST(OrvpackRefusals, UsageErrorsAreOneLineAndExitCodesOneClassEach) {
    ScratchFolder dir;
    putStub(dir);
    writeFile(dir / "a.bin", "a");
    writeFile(dir / "b.bin", "b");
    writeFile(dir / "src/MAP.BIN", "m");
    writeFile(dir / "old/OrvaneEmberline.exe", text(buildTestImage({versionResource("1.85")})));
    writeFile(dir / "new/OrvaneEmberline.exe", text(buildTestImage({versionResource("1.91")})));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string line;
    } cases[] = {
        {{"diff"}, 2, "orvpack diff: needs --from, --to and -o PKGDIR (see orvpack diff --help)\n"},
        {{"build", "--frobnicate"},
         2,
         "orvpack build: unexpected argument '--frobnicate' (see orvpack build --help)\n"},
        {{"verify", dir / "stub.exe", dir.path(), "--version", "1.9"},
         2,
         "orvpack verify: --version 1.9: write versions as the patcher does, e.g. 1.91 (see orvpack verify --help)\n"},
        {{"delta", dir / "a.bin"}, 2, "orvpack delta: needs OLD, NEW and -o OUT.UPD (see orvpack delta --help)\n"},
        {{"pack"}, 2, "orvpack: unknown command 'pack' (see orvpack --help)\n"},
        {{}, 2, "orvpack: needs a command (see orvpack --help)\n"},
    };
    // The whole of stderr is compared, so any extra line or trace fails the case.
    for (const Case& c : cases) {
        RunResult run = runOrvpack(c.args);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.line;
        EXPECT_EQ(c.line, run.err);
    }
    // An output that cannot be written is a failure (1) in every command;
    // /sys refuses new files even to root.
    if (::access("/sys", W_OK) == 0 && fs::exists("/sys/kernel")) {
        // One case per writing command, each with its output under /sys. build takes src as its
        // package, with --no-check.
        std::vector<std::vector<std::string>> unwritable = {
            {"delta", dir / "a.bin", dir / "b.bin", "-o", "/sys/orvpack-test.upd"},
            {"addon", dir / "src", "--name", "x", "--requires", "1.20", "-o", "/sys/orvpack-test"},
            {"build", dir / "src", "-o", "/sys/orvpack-test.exe", "--stub", dir / "stub.exe", "--no-check"},
            {"diff", dir / "old", dir / "new", "--from", "1.85", "--to", "1.91", "-o", "/sys/orvpack-test"},
        };
        for (const auto& args : unwritable) {
            RunResult run = runOrvpack(args);
            // A write failure is exit code 1, distinct from the 2 of usage errors and refusals.
            EXPECT_EQ(1, run.exitCode) << args[0] << ": " << run.err;
            EXPECT_NE(std::string::npos, run.err.find("cannot write")) << run.err;
        }
    }
}

}  // namespace
