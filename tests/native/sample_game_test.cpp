/*
 * Tests the sample game generator, which writeSampleGame runs once per suite into a temporary
 * folder; it writes a 1.85 game, a 1.91 game and a package. The shared output under root/a is only
 * read. Tests that write use other folders under root and remove the ones they make. The checks
 * cover: the same seed gives the same bytes, the package's counts of deltas and files, and that
 * the CRC lists match both games. They also check that every .UPD delta rebuilds the 1.91 file
 * from the 1.85 file through applyDelta, that each executable's version resource names its
 * version, that write errors are reported, and that describeDelta tells delta forms apart.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "package/little_endian.h"
#include "patch/delta_apply.h"
#include "tests/native/delta_test_support.h"
#include "tools/orvpack/resource_tree.h"
#include "tools/sample_game/delta_shape.h"
#include "tools/sample_game/sample_writer.h"
#include "verify/crc32.h"

namespace fs = std::filesystem;

namespace {

Bytes readAll(const fs::path& path) {
    // The stream opens at the end, so tellg gives the size; a file that cannot be opened gives
    // empty bytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes b(in ? size_t(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    return b;
}

std::string readText(const fs::path& path) {
    Bytes b = readAll(path);
    return std::string(b.begin(), b.end());
}

// Every file under `root` by its relative path.
std::map<std::string, Bytes> readTree(const fs::path& root) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = readAll(e.path());
    return files;
}

struct ListLine {
    std::string name;
    std::string value;
};

// The lines of a checksum list; every line must end in CR LF.
std::vector<ListLine> readList(const fs::path& path) {
    std::string text = readText(path);
    std::vector<ListLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Text after the last CR LF is reported as a failure and dropped.
        size_t end = text.find("\r\n", start);
        EXPECT_NE(std::string::npos, end) << path << ": last line without CR LF";
        if (end == std::string::npos) break;
        std::string line = text.substr(start, end - start);
        size_t space = line.find(' ');
        EXPECT_NE(std::string::npos, space) << line;
        // The name runs up to the first space and the value is everything after it; a line with no
        // space is reported and gets an empty value.
        lines.push_back({line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1)});
        start = end + 2;
    }
    return lines;
}

std::string gamePath(std::string listName) {
    // List names use backslashes; they become '/' so they can be joined to filesystem paths.
    std::replace(listName.begin(), listName.end(), '\\', '/');
    return listName;
}

std::string crcText(const Bytes& b) {
    char text[16];
    // A CRC-32 from 0 over the whole file, printed as eight lowercase hex digits, the form the
    // list values are checked against.
    std::snprintf(text, sizeof text, "%08x", crc32Update(0, b.data(), b.size()));
    return text;
}

class SampleGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps concurrent runs apart, and remove_all clears anything left by an
        // earlier run.
        root = fs::temp_directory_path() / ("sample-game-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        std::string error;
        ASSERT_TRUE(writeSampleGame(SampleOptions{7, false}, (root / "a").string(), summary, error)) << error;
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    static fs::path game(const char* version) { return root / "a" / (std::string("game-") + version); }
    static fs::path package() { return root / "a" / "package"; }

    static fs::path root;
    static SampleSummary summary;
};
fs::path SampleGame::root;
SampleSummary SampleGame::summary;

TEST_F(SampleGame, SameSeedGivesTheSameBytesAnotherSeedOthers) {
    SampleSummary s;
    std::string error;
    ASSERT_TRUE(writeSampleGame(SampleOptions{7, false}, (root / "b").string(), s, error)) << error;
    ASSERT_TRUE(writeSampleGame(SampleOptions{8, false}, (root / "c").string(), s, error)) << error;
    auto a = readTree(root / "a");
    auto b = readTree(root / "b");
    auto c = readTree(root / "c");
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // Seed 8 must change at least one file, not only reproduce seed 7.
    EXPECT_FALSE(a == c);
    fs::remove_all(root / "b");
    fs::remove_all(root / "c");
}

TEST_F(SampleGame, PackageHoldsTheInventory) {
    size_t deltas = 0, unchanged = 0, inPlace = 0, general = 0, resizedGoingBack = 0;
    for (const auto& e : fs::recursive_directory_iterator(package() / "1.85-1.91")) {
        if (!e.is_regular_file()) continue;
        ++deltas;
        EXPECT_EQ(".UPD", e.path().extension());
        Bytes d = readAll(e.path());
        DeltaShape shape = describeDelta(rangeOf(d));
        ASSERT_NE(DeltaForm::malformed, shape.form) << e.path();
        EXPECT_EQ(1, shape.kind);
        // Deltas of exactly 25 bytes are the unchanged-file form and deltas of 44 bytes are in
        // place; the 385 + 6 + 4 counts below add up to all 395 deltas.
        unchanged += d.size() == 25;
        inPlace += d.size() == 44;
        if (shape.form == DeltaForm::general) {
            ++general;
            resizedGoingBack += shape.newSize != shape.oldSize && shape.copiesGoBack;
        }
    }
    EXPECT_EQ(395u, deltas);
    EXPECT_EQ(385u, unchanged);
    EXPECT_EQ(6u, inPlace);
    EXPECT_EQ(4u, general);
    EXPECT_EQ(3u, resizedGoingBack);

    std::set<std::string> all;
    for (const auto& [path, bytes] : readTree(package() / "ALL")) all.insert(path);
    EXPECT_EQ(11u, all.size());
    EXPECT_EQ(1u, all.count("OrvaneEmberline.exe"));
    EXPECT_EQ(1u, all.count("RES/BIN/CONFIG.BIN"));
    EXPECT_EQ(
        7, std::count_if(all.begin(), all.end(), [](const std::string& p) { return p.rfind(".PAK") == p.size() - 4; }));

    const std::pair<const char*, const char*> texts[] = {
        {"VERSION.TXT", "1.91\r\n"},
        {"VERSION.TXT.BAK", "1.90\r\n"},
        {"REQUIRED_FOR_PATCH.TXT", "1.75\r\n"},
        {"REQUIRED_FOR_ADDONS.TXT", "1.20\r\n"},
        {"ISPATCH.TXT", "1\r\n"},
    };
    for (const auto& t : texts) EXPECT_EQ(t.second, readText(package() / "VERSION" / t.first)) << t.first;
    for (const char* source : {"SOURCE.TXT", "SOURCE.TXT.BAK"}) {
        std::string text = readText(package() / "VERSION" / source);
        // Each source text must hold exactly one CR LF, at its very end.
        EXPECT_EQ(text.find("\r\n"), text.size() - 2) << source;
    }
    // Five version texts plus two source texts make seven files; the four CRC files are each list
    // and its .BAK.
    EXPECT_EQ(7u, readTree(package() / "VERSION").size());
    EXPECT_EQ(4u, readTree(package() / "CRC").size());
}

TEST_F(SampleGame, ChecksumListsDescribeBothGames) {
    std::vector<ListLine> old = readList(package() / "CRC/1.85/CRC.CRC");
    std::vector<ListLine> now = readList(package() / "CRC/1.91/CRC.CRC");
    ASSERT_EQ(395u, old.size());
    ASSERT_EQ(395u, now.size());
    EXPECT_EQ(395u, readList(package() / "CRC/1.85/CRC.CRC.BAK").size());
    EXPECT_EQ(395u, readList(package() / "CRC/1.91/CRC.CRC.BAK").size());
    EXPECT_NE(readText(package() / "CRC/1.91/CRC.CRC"), readText(package() / "CRC/1.91/CRC.CRC.BAK"));

    std::vector<std::string> oldOrder, newOrder;
    for (const ListLine& l : old) oldOrder.push_back(l.name);
    for (const ListLine& l : now) newOrder.push_back(l.name);
    // The two lists order their names differently, so values are matched by name through the map
    // rather than by line.
    EXPECT_NE(oldOrder, newOrder);

    std::map<std::string, std::string> oldValues;
    for (const ListLine& l : old) oldValues[l.name] = l.value;
    size_t differing = 0;
    for (const ListLine& l : now) {
        EXPECT_EQ(std::string::npos, l.name.find('/')) << l.name;
        ASSERT_EQ(1u, oldValues.count(l.name)) << l.name;
        EXPECT_EQ(std::string::npos, l.value.find_first_not_of("0123456789abcdef")) << l.value;
        EXPECT_EQ(8u, l.value.size()) << l.value;
        if (l.value != oldValues[l.name]) {
            ++differing;
            // A changed file is exactly one whose delta is not the unchanged-file form.
            EXPECT_NE(25u, readAll(package() / "1.85-1.91" / (gamePath(l.name) + ".UPD")).size()) << l.name;
        }
    }
    // Ten changed files: the six in-place deltas and the four general ones.
    EXPECT_EQ(10u, differing);

    // Each list matches its game, and the games hold the listed files plus the whole files.
    for (const auto& [list, folder] : {std::make_pair(&old, game("1.85")), std::make_pair(&now, game("1.91"))}) {
        // Each list's CRCs are recomputed from the files of its own game folder.
        for (const ListLine& l : *list) EXPECT_EQ(l.value, crcText(readAll(folder / gamePath(l.name)))) << l.name;
    }
    auto oldGame = readTree(game("1.85"));
    auto newGame = readTree(game("1.91"));
    EXPECT_EQ(395u + 11u, newGame.size());
    // The whole files in ALL must be byte for byte those of the 1.91 game; at() throws if one is
    // missing there.
    EXPECT_EQ(395u + 10u, oldGame.size());  // one archive comes new with 1.91
    for (const auto& [path, bytes] : readTree(package() / "ALL")) EXPECT_TRUE(newGame.at(path) == bytes) << path;
}

// Collects applyDelta's output in memory; write and finish never fail.
class VectorSink : public DeltaSink {
public:
    bool write(const uint8_t* b, size_t n) override {
        out.insert(out.end(), b, b + n);
        return true;
    }
    bool finish() override { return true; }
    Bytes out;
};

TEST_F(SampleGame, EveryDeltaTurnsTheOldGameFileIntoTheNewOne) {
    const fs::path steps = package() / "1.85-1.91";
    size_t applied = 0;
    for (const auto& e : fs::recursive_directory_iterator(steps)) {
        if (!e.is_regular_file()) continue;
        std::string target = fs::relative(e.path(), steps).generic_string();
        // Dropping the four characters of ".UPD" gives the file's path in both games.
        target.resize(target.size() - 4);  // ".UPD"
        Bytes old = readAll(game("1.85") / target);
        Bytes delta = readAll(e.path());
        VectorSink sink;
        DeltaOutcome outcome = applyDelta(rangeOf(old), rangeOf(delta), sink);
        ASSERT_EQ(DeltaResult::built, outcome.result) << target;
        EXPECT_TRUE(sink.out == readAll(game("1.91") / target)) << target;
        ++applied;
    }
    EXPECT_EQ(395u, applied);
}

// The UTF-16 text stored under `key` in a version block: the key, its NUL,
// padding to four bytes, then the value.
std::string versionString(const Bytes& block, const std::string& key) {
    Bytes pattern;
    for (char c : key + '\0') {
        pattern.push_back(uint8_t(c));
        pattern.push_back(0);
    }
    auto at = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
    if (at == block.end()) return "(no " + key + ")";
    size_t pos = size_t(at - block.begin()) + pattern.size();
    // Rounds up to the next multiple of four.
    pos = (pos + 3) / 4 * 4;
    std::string value;
    for (; pos + 1 < block.size() && (block[pos] || block[pos + 1]); pos += 2) value += char(block[pos]);
    return value;
}

TEST_F(SampleGame, GameExecutablesNameTheirVersions) {
    for (const char* version : {"1.85", "1.91"}) {
        Bytes image = readAll(game(version) / "OrvaneEmberline.exe");
        ASSERT_GT(image.size(), 0x200u);
        ASSERT_EQ('M', image[0]);
        // e_lfanew at offset 60, read here as 16 bits.
        uint32_t nt = loadLe16(&image[60]);
        ASSERT_EQ(0, std::memcmp(&image[nt], "PE\0\0", 4));
        // The last section is the resources; read them as the loader would.
        uint16_t sections = loadLe16(&image[nt + 6]);
        // The section table starts 248 bytes past the NT headers (4-byte signature, 20-byte file
        // header, 224-byte PE32 optional header), with 40 bytes per section header.
        size_t header = nt + 248 + 40 * (sections - 1);
        ASSERT_EQ(0, std::memcmp(&image[header], ".rsrc", 5));
        auto field = [&](size_t at) { return loadLe32(&image[at]); };
        // In a section header, offset 8 is VirtualSize, 12 is VirtualAddress and 20 is
        // PointerToRawData.
        uint32_t rva = field(header + 12), size = field(header + 8), offset = field(header + 20);
        ASSERT_LE(size_t(offset) + size, image.size());
        std::vector<ResourceItem> items;
        std::string error;
        ASSERT_TRUE(
            readResourceSection(Bytes(image.begin() + offset, image.begin() + offset + size), rva, items, error))
            << error;
        // Exactly one resource: the version resource (type 16) in language 0x409.
        ASSERT_EQ(1u, items.size());
        EXPECT_EQ(16u, items[0].type.id);
        EXPECT_EQ(0x409, items[0].language);
        EXPECT_EQ(version, versionString(items[0].data, "FileVersion"));
        EXPECT_EQ("OrvaneEmberline.exe", versionString(items[0].data, "OriginalFilename"));
    }
}

TEST_F(SampleGame, ReportsAFolderItCannotWrite) {
    fs::path blocker = root / "blocker";
    // A regular file where a folder is needed makes blocker/out impossible to create; the error
    // must say so.
    std::ofstream(blocker) << "a file where a folder should be";
    SampleSummary s;
    std::string error;
    EXPECT_FALSE(writeSampleGame(SampleOptions{7, false}, (blocker / "out").string(), s, error));
    EXPECT_NE(std::string::npos, error.find("cannot")) << error;
}

TEST(DeltaShape, TellsThePackagesFormsApart) {
    struct Case {
        const char* what;
        Bytes delta;
        DeltaForm form;
        bool goesBack;
    } cases[] = {
        {"unchanged", DeltaBytes().kind(1).i32(5).i32(5).i32(5).i32(0).i32(0).i32(9).bytes(), DeltaForm::unchanged,
         false},
        {"in place",
         DeltaBytes()
             .kind(1)
             .i32(10)
             .i32(10)
             .i32(4)
             .i32(0)
             .i32(3)
             .i32(4)
             .text("abc")
             .i32(3)
             .i32(7)
             .i32(0)
             .i32(1)
             .bytes(),
         DeltaForm::inPlace, false},
        {"two copies, the second from further back",
         DeltaBytes().kind(1).i32(8).i32(10).i32(4).i32(6).i32(0).i32(4).i32(0).i32(0).i32(1).bytes(),
         DeltaForm::general, true},
        {"unchanged form of kind 0", DeltaBytes().kind(0).i32(5).i32(5).i32(5).i32(0).i32(0).i32(9).bytes(),
         DeltaForm::general, false},
        {"copy past the old file", DeltaBytes().kind(1).i32(5).i32(5).i32(5).i32(1).i32(0).i32(9).bytes(),
         DeltaForm::malformed, false},
        {"literal past the end", DeltaBytes().kind(1).i32(5).i32(0).i32(0).i32(5).i32(0).text("ab").bytes(),
         DeltaForm::malformed, false},
        {"bytes after the checksum", DeltaBytes().kind(1).i32(5).i32(5).i32(5).i32(0).i32(0).i32(9).i32(0).bytes(),
         DeltaForm::malformed, false},
    };
    for (const Case& c : cases) {
        // Only the unchanged-file layout with kind 1 counts as unchanged; kind 0 with the same
        // fields is general, and out-of-range copies or literals, or bytes after the checksum,
        // make a delta malformed.
        DeltaShape shape = describeDelta(rangeOf(c.delta));
        EXPECT_EQ(c.form, shape.form) << c.what;
        EXPECT_EQ(c.goesBack, shape.copiesGoBack) << c.what;
    }
}

}  // namespace
