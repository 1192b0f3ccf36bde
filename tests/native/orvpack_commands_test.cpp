// orvpack as a publisher runs it: bad input of every kind is refused with a
// clear message and exit code 1 or 2, and nothing is lost; build writes the
// same bytes for the same input from stubs of either alignment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "tests/native/orvpack_runner.h"
#include "tests/native/pe_image_builder.h"
#include "tools/orvpack/patch_file.h"
#include "tools/orvpack/progress_line.h"

namespace fs = std::filesystem;

namespace {

// One small extra resource (type id 3, name id 1, three bytes) that every stub carries beside
// patcherStubResources().
ResourceItem icon() {
    ResourceItem item;
    item.type = ResourceKey::fromId(3);
    item.name = ResourceKey::fromId(1);
    item.data = {1, 2, 3};
    return item;
}

// The patcher stub image at the given file alignment: 0x200 unless a caller asks otherwise, as the
// build test does with 0x1000.
std::vector<uint8_t> stub(uint32_t fileAlignment = 0x200) {
    TestImageOptions options;
    options.fileAlignment = fileAlignment;
    std::vector<ResourceItem> items = patcherStubResources();
    items.push_back(icon());
    return buildTestImage(items, options);
}

// Sizes of every file, and the bytes of the small ones: what a refused
// command must leave exactly as it was (no temporary file either).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    // The iterator's default options do not follow symbolic links to folders, so the LOOP link
    // that one case makes does not send this walk round in circles.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::error_code ec;
        // is_regular_file follows links and, with an error code, returns false instead of throwing
        // for a link to nothing, a FIFO or a folder, so all of these are skipped.
        if (!it->is_regular_file(ec)) continue;
        std::string key = fs::relative(it->path(), root).generic_string();
        uint64_t size = it->file_size(ec);
        // Files of 1 MiB or more are recorded by size alone, so the sparse files of 1 to 4 GiB are
        // never read into memory; a change in their size still shows.
        files[key] = size < (1 << 20) ? readFile(it->path().string()) : "size " + std::to_string(size);
    }
    return files;
}

// Creates an empty file and sets its size with truncate(2); the added bytes read as zeros and the
// test writes none of them.
void sparseFile(const std::string& path, uint64_t size) {
    writeFile(path, std::string());
    ASSERT_EQ(0, ::truncate(path.c_str(), off_t(size)));
}

// The scratch folder every bad-input case starts from.
struct Workbench {
    ScratchFolder dir;
    // Every case gets the same starting layout: a valid stub, a two-file package, two 5000-byte
    // delta inputs, an earlier out.exe, an empty game folder, a non-empty pkgout and a FIFO. Each
    // refusal can then be checked against files it must not touch.
    Workbench() {
        writeFile(dir / "stub.exe", stub());
        writeFile(dir / "pkg/VERSION/VERSION.TXT", "1.91\r\n");
        writeFile(dir / "pkg/ALL/A.BIN", std::string(3000, 'a'));
        writeFile(dir / "old.bin", std::string(5000, 'o'));
        writeFile(dir / "new.bin", std::string(5000, 'n'));
        writeFile(dir / "out.exe", "an earlier build");
        fs::create_directories(dir / "game");
        fs::create_directories(dir / "pkgout");
        writeFile(dir / "pkgout/KEEP.TXT", "keep");
        ::mkfifo((dir / "fifo").c_str(), 0600);
    }
};

TEST(OrvpackCommands, BadInputIsRefusedAndNothingIsLost) {
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(Workbench&)> setup;
        int exitCode;
        const char* message;
    };
    using W = Workbench;
    const std::string patch = "build";
    // Each case builds its arguments from a fresh Workbench and may first add its own bad file. It
    // names the exit code and a piece of the stderr message that the run must give.
    const Case cases[] = {
        {"delta -o naming its own input",
         [](W& w) {
             return std::vector<std::string>{"delta", w.dir / "old.bin", w.dir / "new.bin", "-o", w.dir / "old.bin"};
         },
         2, "is one of the inputs"},
        {"delta -o naming a hard link to an input",
         [](W& w) {
             // The hard link has another name but is the same file as NEW, so only a comparison of
             // files, not of path strings, catches it.
             fs::create_hard_link(w.dir / "new.bin", w.dir / "link.upd");
             return std::vector<std::string>{"delta", w.dir / "old.bin", w.dir / "new.bin", "-o", w.dir / "link.upd"};
         },
         2, "is one of the inputs"},
        {"delta with a FIFO as OLD",
         [](W& w) {
             return std::vector<std::string>{"delta", w.dir / "fifo", w.dir / "new.bin", "-o", w.dir / "d.upd"};
         },
         2, "FIFO"},
        {"delta with a FIFO as NEW",
         [](W& w) {
             return std::vector<std::string>{"delta", w.dir / "old.bin", w.dir / "fifo", "-o", w.dir / "d.upd"};
         },
         2, "FIFO"},
        {"build with a FIFO as --stub",
         [](W& w) {
             return std::vector<std::string>{"build", w.dir / "pkg", "-o", w.dir / "p.exe", "--stub", w.dir / "fifo"};
         },
         2, "FIFO"},
        {"build with a folder as --stub",
         [](W& w) {
             return std::vector<std::string>{"build", w.dir / "pkg", "-o", w.dir / "p.exe", "--stub", w.dir / "pkg"};
         },
         2, "a folder"},
        {"build with /dev/zero as --stub",
         [](W& w) {
             return std::vector<std::string>{"build", w.dir / "pkg", "-o", w.dir / "p.exe", "--stub", "/dev/zero"};
         },
         2, "character device"},
        {"build -o naming a package file",
         [](W& w) {
             return std::vector<std::string>{"build",  w.dir / "pkg",     "-o", w.dir / "pkg/ALL/A.BIN",
                                             "--stub", w.dir / "stub.exe"};
         },
         2, "is one of the inputs"},
        {"build -o naming the stub through a symbolic link",
         [](W& w) {
             // stub-link.exe points at stub.exe, so writing the output there would overwrite the
             // stub through the link.
             fs::create_symlink(w.dir / "stub.exe", w.dir / "stub-link.exe");
             return std::vector<std::string>{"build",  w.dir / "pkg",     "-o", w.dir / "stub-link.exe",
                                             "--stub", w.dir / "stub.exe"};
         },
         2, "is one of the inputs"},
        {"build with a package file of 2 GiB",
         [](W& w) {
             // Exactly 2^31 bytes is refused: the message asks for files smaller than 2 GiB.
             sparseFile(w.dir / "pkg/ALL/HUGE.BIN", uint64_t(1) << 31);
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "stub.exe"};
         },
         2, "smaller than 2 GiB"},
        {"build with a package file of 4 GiB",
         [](W& w) {
             sparseFile(w.dir / "pkg/ALL/HUGE.BIN", uint64_t(1) << 32);
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "stub.exe"};
         },
         2, "smaller than 2 GiB"},
        {"build with package files adding up to 2 GiB",
         [](W& w) {
             // Each 1 GiB file alone is under the limit. With A.BIN (3000 bytes) and VERSION.TXT
             // (6 bytes) beside them, the package totals 2 GiB plus 3006 bytes, so the sum is
             // refused.
             sparseFile(w.dir / "pkg/ALL/HALF1.BIN", uint64_t(1) << 30);
             sparseFile(w.dir / "pkg/ALL/HALF2.BIN", uint64_t(1) << 30);
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "stub.exe"};
         },
         2, "smaller than 2 GiB"},
        {"build of an empty package folder",
         [](W& w) {
             // An empty folder inside the scratch folder: the snapshot sees nothing in it, and the
             // build must leave it so.
             fs::create_directories(w.dir / "empty");
             return std::vector<std::string>{"build",           w.dir / "empty", "-o",
                                             w.dir / "out.exe", "--stub",        w.dir / "stub.exe"};
         },
         2, "holds no files"},
        {"build of a package folder holding a FIFO",
         [](W& w) {
             ::mkfifo((w.dir / "pkg/ALL/PIPE").c_str(), 0600);
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "stub.exe"};
         },
         2, "FIFO"},
        {"build of a package folder holding a link to nothing",
         [](W& w) {
             // GONE.BIN points at a path that was never created.
             fs::create_symlink(w.dir / "nowhere", w.dir / "pkg/ALL/GONE.BIN");
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "stub.exe"};
         },
         2, "link to nothing"},
        {"build of a package folder whose link loops",
         [](W& w) {
             // LOOP points back at pkg itself, so following it would enter pkg/ALL/LOOP/ALL/LOOP
             // and so on without end.
             fs::create_directory_symlink(w.dir / "pkg", w.dir / "pkg/ALL/LOOP");
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "stub.exe"};
         },
         2, "loop"},
        {"build with a stub that carries an overlay, over an earlier build",
         [](W& w) {
             // 4096 bytes of 0xAB are appended after the built image. out.exe already holds "an
             // earlier build", which the snapshot requires to stay as it was.
             std::vector<uint8_t> bad = stub();
             bad.resize(bad.size() + 4096, 0xAB);
             writeFile(w.dir / "bad-stub.exe", bad);
             return std::vector<std::string>{"build",           w.dir / "pkg", "-o",
                                             w.dir / "out.exe", "--stub",      w.dir / "bad-stub.exe"};
         },
         2, "overlay"},
        {"build -o into a folder that does not exist",
         [](W& w) {
             // The folder "nowhere" is never created under the scratch folder.
             return std::vector<std::string>{"build",  w.dir / "pkg",     "-o", w.dir / "nowhere/p.exe",
                                             "--stub", w.dir / "stub.exe"};
         },
         2, "does not exist"},
        {"build -o naming a folder",
         [](W& w) {
             return std::vector<std::string>{"build",        w.dir / "pkg", "-o",
                                             w.dir / "game", "--stub",      w.dir / "stub.exe"};
         },
         2, "is a folder"},
        {"build -o naming a device",
         [](W& w) {
             // /dev/null exists, but it is a character device, not a regular file.
             return std::vector<std::string>{"build", w.dir / "pkg", "-o", "/dev/null", "--stub", w.dir / "stub.exe"};
         },
         2, "not a regular file"},
        {"list of a FIFO",
         [](W& w) {
             return std::vector<std::string>{"list", w.dir / "fifo"};
         },
         2, "FIFO"},
        {"list of an executable without a package",
         [](W& w) {
             return std::vector<std::string>{"list", w.dir / "stub.exe"};
         },
         2, "DATA Resources not found."},
        {"verify against a folder that is a file",
         [](W& w) {
             return std::vector<std::string>{"verify", w.dir / "stub.exe", w.dir / "old.bin"};
         },
         2, "stub.exe"},
        {"addon -o into an existing folder that holds files",
         [](W& w) {
             // pkgout already holds KEEP.TXT; without --force the add-on must not replace it.
             return std::vector<std::string>{"addon",      w.dir / "pkg", "--name", "Maps",
                                             "--requires", "1.20",        "-o",     w.dir / "pkgout"};
         },
         2, "--force"},
        {"addon -o inside its own input",
         [](W& w) {
             // The output would be created inside pkg, the very folder being packed.
             return std::vector<std::string>{"addon",      w.dir / "pkg", "--name", "Maps",
                                             "--requires", "1.20",        "-o",     w.dir / "pkg/out"};
         },
         2, "inside the input"},
        {"an unknown option",
         [](W&) {
             // These last three cases add no files; they check argument handling alone, still
             // against an unchanged snapshot.
             return std::vector<std::string>{"build", "--frobnicate"};
         },
         2, "unexpected argument"},
        {"a command without its arguments", [](W&) { return std::vector<std::string>{"diff"}; }, 2,
         "(see orvpack diff --help)"},
        {"an unknown command", [](W&) { return std::vector<std::string>{"pack"}; }, 2, "unknown command"},
    };
    (void)patch;
    for (const Case& c : cases) {
        // A fresh Workbench for each case, since several setups add links, FIFOs or huge files
        // that would change the next case's input.
        Workbench w;
        std::vector<std::string> args = c.setup(w);
        // Taken after setup, so the case's own additions are part of what must stay unchanged.
        std::map<std::string, std::string> before = snapshot(w.dir.path());
        RunResult run = runOrvpack(args, 20);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << c.what << ": " << run.err;
        // The run must end within 10 seconds; a command that opened a FIFO for reading with no
        // writer would block there instead.
        EXPECT_LT(run.seconds, 10) << c.what;
        // Equal maps mean that no file changed size or content and that no new regular file
        // appeared, temporary ones included.
        EXPECT_EQ(before, snapshot(w.dir.path())) << c.what << ": files changed or were left behind";
    }
}

TEST(OrvpackCommands, EveryCommandHasHelp) {
    // Every command's --help must exit 0 and print its own name after "orvpack ".
    for (const char* command : {"diff", "addon", "build", "list", "verify", "delta"}) {
        RunResult run = runOrvpack({command, "--help"});
        EXPECT_EQ(0, run.exitCode) << command;
        EXPECT_NE(std::string::npos, run.out.find(std::string("orvpack ") + command)) << command;
    }
    // The help for the tool as a whole must describe its exit codes.
    RunResult all = runOrvpack({"--help"});
    EXPECT_EQ(0, all.exitCode);
    EXPECT_NE(std::string::npos, all.out.find("Exit codes"));
}

// Symbolic links are followed and their files named after the link; the
// output is the same bytes however often it is built, at either alignment.
// (Packages of bare entries: --no-check leaves their content unchecked.)
TEST(OrvpackCommands, BuildFollowsLinksAndIsReproducible) {
    // The whole build check runs once for each file alignment.
    for (uint32_t alignment : {0x200u, 0x1000u}) {
        SCOPED_TRACE(alignment);
        ScratchFolder dir;
        writeFile(dir / "stub.exe", stub(alignment));
        writeFile(dir / "pkg/VERSION/VERSION.TXT", "1.91\r\n");
        // The linked files live outside pkg: Maps is a folder link and Linked.bin a file link,
        // both inside pkg/ALL.
        writeFile(dir / "elsewhere/maps/m1.map", std::string(70000, 'm'));
        writeFile(dir / "elsewhere/big.bin", std::string(3 << 20, 'b'));
        fs::create_directories(dir / "pkg/ALL");
        fs::create_directory_symlink(dir / "elsewhere/maps", dir / "pkg/ALL/Maps");
        fs::create_symlink(dir / "elsewhere/big.bin", dir / "pkg/ALL/Linked.bin");

        RunResult first =
            runOrvpack({"build", dir / "pkg", "-o", dir / "a.exe", "--stub", dir / "stub.exe", "--no-check"});
        ASSERT_EQ(0, first.exitCode) << first.err;
        EXPECT_EQ("", first.err);  // no progress line when stderr is not a terminal
        // The second build writes b.exe from the same input; the byte comparison below is the
        // reproducibility check.
        RunResult second =
            runOrvpack({"build", dir / "pkg", "-o", dir / "b.exe", "--stub", dir / "stub.exe", "--no-check"});
        ASSERT_EQ(0, second.exitCode) << second.err;
        EXPECT_EQ(readFile(dir / "a.exe"), readFile(dir / "b.exe"));
        // The output size is a whole multiple of the stub's file alignment.
        EXPECT_EQ(0u, fs::file_size(dir / "a.exe") % alignment);

        PatchFile patch;
        std::string error;
        ASSERT_TRUE(patch.open(dir / "a.exe", error)) << error;
        std::map<std::string, uint32_t> sizes;
        // An entry without data counts as size 0, so a missing payload shows up as a wrong size.
        for (const PatchEntry& e : patch.entries()) sizes[e.name] = e.data ? e.size : 0;
        // Entries take the link's name in upper case: elsewhere/maps/m1.map appears as
        // ALL\MAPS\M1.MAP and big.bin as ALL\LINKED.BIN. The 6 bytes are "1.91\r\n".
        std::map<std::string, uint32_t> expected = {
            {"ALL\\LINKED.BIN", 3u << 20}, {"ALL\\MAPS\\M1.MAP", 70000u}, {"VERSION\\VERSION.TXT", 6u}};
        EXPECT_EQ(expected, sizes);

        // Built again over the earlier output: replaced whole, nothing left beside it.
        writeFile(dir / "pkg/VERSION/VERSION.TXT", "1.92\r\n");
        ASSERT_EQ(
            0,
            runOrvpack({"build", dir / "pkg", "-o", dir / "a.exe", "--stub", dir / "stub.exe", "--no-check"}).exitCode);
        PatchFile rebuilt;
        ASSERT_TRUE(rebuilt.open(dir / "a.exe", error)) << error;
        // text gives the version without its line end, so the rebuilt patch must read "1.92".
        EXPECT_EQ("1.92", rebuilt.text("VERSION\\VERSION.TXT"));
        size_t files = 0;
        // Counts top-level regular files that are not links; pkg and elsewhere are folders and do
        // not count.
        for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() && !e.is_symlink();
        EXPECT_EQ(3u, files) << "stub.exe, a.exe, b.exe and no temporary file";
    }
}

TEST(ProgressLine, ShownOnATerminalOnlyForWorkBeyondASecond) {
    struct Case {
        bool terminal;
        double seconds;
        bool shown;
    } cases[] = {{false, 5, false}, {true, 0.5, false}, {true, 2, true}};
    for (const Case& c : cases) {
        char* text = nullptr;
        size_t length = 0;
        // open_memstream gives a FILE that writes into a growing buffer, standing in for stderr.
        FILE* out = open_memstream(&text, &length);
        double now = 0;
        {
            // The clock lambda reads now by reference, so setting now after construction makes the
            // work seem to have taken c.seconds. 4 and 4000000 are the totals that the line prints
            // as "/4 files" and "/4.0 MB".
            ProgressLine line("build", 4, 4000000, out, c.terminal, [&] { return now; });
            now = c.seconds;
            line.add(3, 3000000);
            // finish runs inside the block, so its output is complete before the stream is closed.
            line.finish();
        }
        // text and length hold the final bytes only after fclose, and the buffer is then the
        // caller's to free.
        std::fclose(out);
        std::string shown(text, length);
        std::free(text);
        EXPECT_EQ(c.shown, !shown.empty()) << c.terminal << " " << c.seconds;
        if (c.shown) {
            EXPECT_NE(std::string::npos, shown.find("build: 3/4 files, 3.0/4.0 MB, 2 MB/s")) << shown;
            // A shown line must end with a newline, so later output starts on a fresh line.
            EXPECT_EQ('\n', shown.back());
        }
    }
}

}  // namespace

namespace {

// A throw-away certificate: the signature must sit behind the image without
// hiding the package from the patcher's reader.
TEST(OrvpackCommands, SignedPatchKeepsItsPackageReadable) {
    ScratchFolder dir;
    // A self-signed certificate and an unencrypted key, made with the openssl command line.
    RunResult made = runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "key.pem",
                                 "-out", dir / "cert.pem", "-days", "2", "-subj", "/CN=Orvane test publisher"});
    ASSERT_EQ(0, made.exitCode) << "openssl (tools/setup.sh installs it): " << made.err;
    writeFile(dir / "stub.exe", stub(0x1000));
    writeFile(dir / "pkg/VERSION/VERSION.TXT", "1.91\r\n");
    writeFile(dir / "pkg/ALL/DATA.BIN", std::string(100000, 'd'));
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // The shared tail of both signing builds: the stub, the certificate and key for --sign, and
    // --no-check.
    std::vector<std::string> sign = {"--stub",         dir / "stub.exe", "--sign",
                                     dir / "cert.pem", dir / "key.pem",  "--no-check"};
    std::vector<std::string> first = {"build", dir / "pkg", "-o", dir / "signed.exe"};
    first.insert(first.end(), sign.begin(), sign.end());
    RunResult run = runOrvpack(first);
    ASSERT_EQ(0, run.exitCode) << run.err;
    // The tool's standard output must mention that it signed.
    EXPECT_NE(std::string::npos, run.out.find("signed"));
    // With the signing time fixed, signing is reproducible too.
    std::vector<std::string> second = {"build", dir / "pkg", "-o", dir / "signed2.exe"};
    second.insert(second.end(), sign.begin(), sign.end());
    ASSERT_EQ(0, runOrvpack(second).exitCode);
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(readFile(dir / "signed.exe"), readFile(dir / "signed2.exe"));
    ASSERT_EQ(
        0,
        runOrvpack({"build", dir / "pkg", "-o", dir / "plain.exe", "--stub", dir / "stub.exe", "--no-check"}).exitCode);

    // The signed output must be larger than the plain build of the same package, by the bytes the
    // signature adds.
    std::string signedBytes = readFile(dir / "signed.exe"), plain = readFile(dir / "plain.exe");
    ASSERT_GT(signedBytes.size(), plain.size());
    // Reads a little-endian 32-bit value at offset at.
    auto field = [](const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    // 96 bytes past kTestOptionalHeader plus 8*4 is the fifth 8-byte data directory of a PE32
    // optional header, the certificate table. Its first field is a file offset, so equality with
    // plain.size() puts the certificate exactly where the unsigned image ends.
    EXPECT_EQ(plain.size(), field(signedBytes, kTestOptionalHeader + 96 + 8 * 4))
        << "certificate right after the image";
    // The second field of that directory is the certificate's size, which must cover every byte
    // the signature added.
    EXPECT_EQ(signedBytes.size() - plain.size(), field(signedBytes, kTestOptionalHeader + 96 + 8 * 4 + 4));

    PatchFile patch;
    std::string error;
    ASSERT_TRUE(patch.open(dir / "signed.exe", error)) << error;
    std::vector<PatchEntry> entries = patch.entries();
    // Two entries, ALL\DATA.BIN then VERSION\VERSION.TXT: the package reader still finds them with
    // the certificate behind the image.
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("ALL\\DATA.BIN", entries[0].name);
    ASSERT_NE(nullptr, entries[0].data);
    EXPECT_EQ(std::string(100000, 'd'), std::string(reinterpret_cast<const char*>(entries[0].data), entries[0].size));
    EXPECT_EQ(0, runOrvpack({"list", dir / "signed.exe"}).exitCode);

    // The signature covers the image as written (self-signed, so only the digest is checked).
    RunResult verified = runProgram({"osslsigncode", "verify", "-in", dir / "signed.exe"});
    // Returns the 66 characters that follow a label in osslsigncode's output, or "none" when the
    // label is absent.
    auto digest = [&](const char* label) {
        size_t at = verified.out.find(label);
        return at == std::string::npos ? std::string("none") : verified.out.substr(at + std::strlen(label), 66);
    };
    // The digest stored in the signature must equal the one osslsigncode calculates over the file
    // as it is now.
    EXPECT_EQ(digest("Current message digest    :"), digest("Calculated message digest :")) << verified.out;
    // Guards against both labels being absent, which would let the comparison above pass with
    // "none" on both sides.
    EXPECT_NE("none", digest("Current message digest    :")) << verified.out << verified.err;

    // A signed patch is no stub: its signature would be lost in the rewrite.
    RunResult asStub = runOrvpack({"build", dir / "pkg", "-o", dir / "again.exe", "--stub", dir / "signed.exe"});
    // Using the signed patch as a stub is refused with exit 2 and a message about its signature.
    EXPECT_EQ(2, asStub.exitCode);
    EXPECT_NE(std::string::npos, asStub.err.find("signature")) << asStub.err;
}

}  // namespace
