/*
 * Writes the three sample folders from one plan. writeSampleGame clears game-1.85, game-1.91 and
 * package, gets the layout from planGame, and handles each planned file in order. For a game file
 * it makes both versions from a stream forked by path, writes them, encodes a delta and checks its
 * shape against the planned change. It then stores the delta as a .UPD. Whole files go to
 * game-1.91 and package/ALL, and to game-1.85 only when present there. Checksum lists and version
 * texts come last. The summary accumulates across the calls, and the first failure stops the run.
 */
#include "tools/sample_game/sample_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "tools/orvpack/delta_encoder.h"
#include "tools/sample_game/delta_shape.h"
#include "tools/sample_game/file_content.h"
#include "tools/sample_game/game_executable.h"
#include "tools/sample_game/game_layout.h"
#include "verify/crc32.h"

namespace fs = std::filesystem;

namespace {

// Sink for encodeDelta that appends everything to one Bytes buffer; it never reports failure.
class BytesOutput : public ByteOutput {
public:
    explicit BytesOutput(Bytes& out) : out_(out) {}
    bool write(const uint8_t* bytes, size_t size) override {
        out_.insert(out_.end(), bytes, bytes + size);
        return true;
    }

private:
    Bytes& out_;
};

// A failed create_directories is ignored because fopen then fails and reports the same path. A
// failing fclose also counts, since buffered bytes are written there.
bool writeFile(const fs::path& path, const uint8_t* bytes, size_t size, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes, 1, size, f) == size;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path.string();
    return ok;
}

bool writeFile(const fs::path& path, const Bytes& bytes, std::string& error) {
    return writeFile(path, bytes.data(), bytes.size(), error);
}

bool writeText(const fs::path& path, const std::string& text, std::string& error) {
    return writeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
}

// Each file draws from its own stream, keyed by its path.
uint64_t pathKey(const std::string& path) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (char c : path) h = (h ^ uint8_t(c)) * 0x100000001B3ull;
    return h;
}

// The lists use backslashes: DATA/UNITS.DAT becomes DATA\UNITS.DAT.
std::string listName(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Eight zero-padded hex digits: 0x1A2B gives 00001a2b, or 00001A2B when upper.
std::string hex8(uint32_t v, bool upper) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, upper ? "%08X" : "%08x", v);
    return buffer;
}

const char* formName(DeltaForm form) {
    switch (form) {
        case DeltaForm::malformed:
            return "malformed";
        case DeltaForm::unchanged:
            return "unchanged-file";
        case DeltaForm::inPlace:
            return "in-place";
        case DeltaForm::general:
            return "general";
    }
    return "?";
}

// Whether the encoder gave the delta the form that the file's change calls for.
bool hasExpectedForm(FileChange change, const DeltaShape& s) {
    // Scattered must keep the size and copy only forward; rearranged must change the size and copy
    // back. Both tests are needed to tell the two general forms apart.
    switch (change) {
        case FileChange::unchanged:
            return s.form == DeltaForm::unchanged;
        case FileChange::inPlace:
            return s.form == DeltaForm::inPlace;
        case FileChange::scattered:
            return s.form == DeltaForm::general && s.newSize == s.oldSize && !s.copiesGoBack;
        case FileChange::rearranged:
            return s.form == DeltaForm::general && s.newSize != s.oldSize && s.copiesGoBack;
    }
    return false;
}

struct ListLine {
    std::string name;
    uint32_t oldCrc;
    uint32_t newCrc;
};

// The checksum lists: 1.85 in the order the game was laid out, 1.91 sorted
// by name. The ".BAK" beside each is the list an older tool wrote: ".\"
// before each name, "0x" and upper-case digits, the other order.
bool writeChecksumLists(const fs::path& package, std::vector<ListLine> lines, std::string& error) {
    // format reads lines by reference, so the sort between the calls sets the order. old and
    // newBackup come out in layout order, current and oldBackup sorted by name, e.g.
    // DATA\UNITS.DAT 0a1b2c3d versus .\DATA\UNITS.DAT 0x0A1B2C3D.
    auto format = [&](bool newVersion, bool backup) {
        std::string text;
        for (const ListLine& l : lines) {
            uint32_t crc = newVersion ? l.newCrc : l.oldCrc;
            if (backup)
                text += ".\\" + l.name + " 0x" + hex8(crc, true) + "\r\n";
            else
                text += l.name + " " + hex8(crc, false) + "\r\n";
        }
        return text;
    };
    std::string old = format(false, false);
    std::string newBackup = format(true, true);
    std::sort(lines.begin(), lines.end(), [](const ListLine& a, const ListLine& b) { return a.name < b.name; });
    std::string current = format(true, false);
    std::string oldBackup = format(false, true);
    // The && chain stops at the first file that cannot be written, with error already set.
    return writeText(package / "CRC/1.85/CRC.CRC", old, error) &&
           writeText(package / "CRC/1.85/CRC.CRC.BAK", oldBackup, error) &&
           writeText(package / "CRC/1.91/CRC.CRC", current, error) &&
           writeText(package / "CRC/1.91/CRC.CRC.BAK", newBackup, error);
}

bool writeVersionTexts(const fs::path& package, std::string& error) {
    const std::pair<const char*, const char*> texts[] = {
        {"VERSION.TXT", "1.91"},
        {"VERSION.TXT.BAK", "1.90"},
        {"REQUIRED_FOR_PATCH.TXT", "1.75"},
        {"REQUIRED_FOR_ADDONS.TXT", "1.20"},
        {"ISPATCH.TXT", "1"},
        {"SOURCE.TXT", "Orvane 1.91 patch, built from QSBUILD\\RELEASE\\ORVANE_191"},
        {"SOURCE.TXT.BAK", "Orvane 1.90 patch, built from QSBUILD\\RELEASE\\ORVANE_190"},
    };
    for (const auto& t : texts)
        if (!writeText(package / "VERSION" / t.first, std::string(t.second) + "\r\n", error)) return false;
    return true;
}

bool writeGameFile(const GameFile& file, const SampleOptions& options, const fs::path& out, ListLine& line,
                   SampleSummary& summary, std::string& error) {
    // Both versions draw from this one per-path stream, old first, so what the old content draws
    // shifts what the new content gets.
    SampleRandom rng = SampleRandom(options.seed).fork(pathKey(file.path));
    Bytes old = makeOldContent(file, rng);
    Bytes now = makeNewContent(file, old, rng, options.large);
    if (!writeFile(out / "game-1.85" / file.path, old, error) || !writeFile(out / "game-1.91" / file.path, now, error))
        return false;
    line = {listName(file.path), crc32Update(0, old.data(), old.size()), crc32Update(0, now.data(), now.size())};

    Bytes delta;
    BytesOutput output(delta);
    if (encodeDelta(ByteRange{old.data(), old.size()}, true, ByteRange{now.data(), now.size()}, output) !=
        EncodeResult::ok) {
        error = "cannot encode the delta of " + file.path;
        return false;
    }
    DeltaShape shape = describeDelta(ByteRange{delta.data(), delta.size()});
    // A delta in the wrong form fails the whole run; the message gives its form, size and pair
    // count.
    if (!hasExpectedForm(file.change, shape)) {
        error = "the delta of " + file.path + " came out " + formName(shape.form) + " (" +
                std::to_string(delta.size()) + " bytes, " + std::to_string(shape.pairs) + " pairs" +
                (shape.copiesGoBack ? ", copies going back" : "") + ")";
        return false;
    }
    // The delta keeps the game path with .UPD appended, e.g. package/1.85-1.91/DATA/UNITS.DAT.UPD.
    if (!writeFile(out / "package/1.85-1.91" / (file.path + ".UPD"), delta, error)) return false;

    summary.gameFiles += 1;
    // Each comparison adds 1 or 0; among equal sizes the biggest file keeps the first one seen.
    summary.unchangedDeltas += shape.form == DeltaForm::unchanged;
    summary.inPlaceDeltas += shape.form == DeltaForm::inPlace;
    summary.generalDeltas += shape.form == DeltaForm::general;
    summary.resizedGoingBack += shape.newSize != shape.oldSize && shape.copiesGoBack;
    summary.mostPairs = std::max(summary.mostPairs, shape.pairs);
    summary.deltaBytes += delta.size();
    summary.oldGameBytes += old.size();
    summary.newGameBytes += now.size();
    if (now.size() > summary.biggestNewFile) {
        summary.biggestNewFile = now.size();
        summary.biggestNewPath = file.path;
    }
    return true;
}

bool writeWholeFile(const WholeFile& file, const SampleOptions& options, const fs::path& out, SampleSummary& summary,
                    std::string& error) {
    SampleRandom rng = SampleRandom(options.seed).fork(pathKey(file.path));
    auto content = [&](int minor) {
        if (file.kind != WholeFileKind::gameExecutable) return makeWholeContent(file, minor, rng);
        // file.size is the data size passed to the builder; 1.85 carries a sixteenth less, so
        // 4,400,000 gives 4,125,000. Each version forks its own stream by minor, so neither
        // depends on the call order.
        size_t data = minor >= 91 ? file.size : file.size - file.size / 16;
        return buildGameExecutable(1, minor, data, rng.fork(uint64_t(minor)));
    };
    // The 1.91 content is made first, so for the kinds sharing rng the new bytes do not depend on
    // whether an old file exists.
    Bytes now = content(91);
    if (file.inOldVersion && !writeFile(out / "game-1.85" / file.path, content(85), error)) return false;
    if (!writeFile(out / "game-1.91" / file.path, now, error) ||
        !writeFile(out / "package/ALL" / file.path, now, error))
        return false;
    summary.wholeFiles += 1;
    summary.wholeBytes += now.size();
    return true;
}

}  // namespace

bool writeSampleGame(const SampleOptions& options, const std::string& outDir, SampleSummary& summary,
                     std::string& error) {
    summary = SampleSummary();
    const fs::path out(outDir);
    // Only these three folders are removed; a missing one is no error.
    for (const char* folder : {"game-1.85", "game-1.91", "package"}) {
        std::error_code ec;
        fs::remove_all(out / folder, ec);
        if (ec) {
            error = "cannot remove " + (out / folder).string() + ": " + ec.message();
            return false;
        }
    }

    GamePlan plan = planGame(options.seed, options.large);
    // Sized up front and filled by index, so the 1.85 list keeps the plan's layout order.
    std::vector<ListLine> lines(plan.files.size());
    for (size_t i = 0; i < plan.files.size(); ++i)
        if (!writeGameFile(plan.files[i], options, out, lines[i], summary, error)) return false;
    for (const WholeFile& file : plan.whole)
        if (!writeWholeFile(file, options, out, summary, error)) return false;
    return writeChecksumLists(out / "package", lines, error) && writeVersionTexts(out / "package", error);
}
