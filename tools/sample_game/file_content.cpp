#include "tools/sample_game/file_content.h"

#include <algorithm>
#include <string>

#include "package/little_endian.h"

namespace {

const char* const kWords[] = {
    "ember", "ash",    "gate",  "north", "tower",  "river", "crown",  "forge", "harbor",  "wolf",   "lantern",
    "stone", "march",  "siege", "grain", "silver", "mill",  "oath",   "ridge", "banner",  "smoke",  "thorn",
    "vale",  "keeper", "road",  "iron",  "quarry", "moor",  "herald", "feast", "caravan", "market", "dusk",
};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

std::string extensionOf(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// A line of a script or a text table, ending in CR LF.
std::string textLine(SampleRandom& rng, bool script) {
    std::string line;
    if (script) {
        static const char* const verbs[] = {"SET", "SPAWN", "GIVE", "WAIT", "SAY", "MOVE", "IF", "END"};
        line = verbs[rng.below(8)];
        line += ' ';
        std::string w = kWords[rng.below(kWordCount)];
        std::transform(w.begin(), w.end(), w.begin(), [](char c) { return char(c - 'a' + 'A'); });
        line += w + "_" + std::to_string(rng.between(1, 400)) + " " + std::to_string(rng.between(0, 9999));
    } else {
        size_t words = size_t(rng.between(3, 12));
        for (size_t i = 0; i < words; ++i) {
            if (i) line += ' ';
            line += kWords[rng.below(kWordCount)];
        }
        line[0] = char(line[0] - 'a' + 'A');
        line += '.';
    }
    return line + "\r\n";
}

// Text of exactly `size` bytes: whole lines, the last one cut to fit.
Bytes textOfSize(size_t size, SampleRandom& rng, bool script) {
    Bytes out;
    out.reserve(size + 64);
    while (out.size() < size) {
        std::string line = textLine(rng, script);
        out.insert(out.end(), line.begin(), line.end());
    }
    out.resize(size);
    if (size >= 2) {
        out[size - 2] = '\r';
        out[size - 1] = '\n';
    }
    return out;
}

// Packed data: a small header (tag, format, payload size), then bytes that
// look compressed.
constexpr size_t kBinaryHeader = 16;

void stampBinaryHeader(Bytes& b, const std::string& ext) {
    if (b.size() < kBinaryHeader) return;
    for (size_t i = 0; i < 4; ++i) b[i] = uint8_t(i < ext.size() ? ext[i] : '_');
    storeLe32(b, 4, 3);
    storeLe32(b, 8, uint32_t(b.size() - kBinaryHeader));
    storeLe32(b, 12, 0);
}

Bytes binaryOfSize(size_t size, const std::string& ext, SampleRandom& rng) {
    Bytes b(size);
    rng.fill(b.data(), b.size());
    stampBinaryHeader(b, ext);
    return b;
}

Bytes waveOfSize(size_t size, SampleRandom& rng) {
    Bytes b(size);
    rng.fill(b.data(), b.size());
    if (size < 44) return b;
    std::copy_n("RIFF", 4, b.begin());
    storeLe32(b, 4, uint32_t(size - 8));
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    storeLe32(b, 16, 16);
    storeLe16(b, 20, 1);  // PCM
    storeLe16(b, 22, 1);
    storeLe32(b, 24, 22050);
    storeLe32(b, 28, 44100);
    storeLe16(b, 32, 2);
    storeLe16(b, 34, 16);
    std::copy_n("data", 4, b.begin() + 36);
    storeLe32(b, 40, uint32_t(size - 44));
    return b;
}

Bytes bitmapOfSize(size_t size, SampleRandom& rng) {
    Bytes b(size);
    rng.fill(b.data(), b.size());
    if (size < 54) return b;
    const uint32_t width = 32, rowBytes = width * 3;
    uint32_t height = uint32_t((size - 54) / rowBytes);
    b[0] = 'B';
    b[1] = 'M';
    storeLe32(b, 2, uint32_t(size));
    storeLe32(b, 6, 0);
    storeLe32(b, 10, 54);
    storeLe32(b, 14, 40);
    storeLe32(b, 18, width);
    storeLe32(b, 22, height);
    storeLe16(b, 26, 1);
    storeLe16(b, 28, 24);
    storeLe32(b, 30, 0);
    storeLe32(b, 34, height * rowBytes);
    storeLe32(b, 38, 2835);
    storeLe32(b, 42, 2835);
    storeLe32(b, 46, 0);
    storeLe32(b, 50, 0);
    return b;
}

// A byte that differs from `b`.
uint8_t otherThan(uint8_t b, SampleRandom& rng) {
    return uint8_t(b ^ rng.between(1, 255));
}

// Three bytes replaced well inside the file: the copies before and after are
// long enough to be taken whole.
Bytes changeInPlace(const Bytes& old, SampleRandom& rng) {
    Bytes b = old;
    size_t at = size_t(rng.between(256, old.size() - 259));
    for (size_t i = at; i < at + 3; ++i) b[i] = otherThan(old[i], rng);
    return b;
}

// Short runs replaced across the whole file, one per stretch, none touching
// the header: the size stays, and every copy continues where the last ended.
Bytes changeScattered(const Bytes& old, SampleRandom& rng) {
    Bytes b = old;
    size_t spots = size_t(rng.between(24, 40));
    size_t stretch = (old.size() - kBinaryHeader) / spots;
    for (size_t s = 0; s < spots; ++s) {
        size_t start = kBinaryHeader + s * stretch;
        size_t length = size_t(rng.between(2, 24));
        size_t at = start + 32 + size_t(rng.below(stretch - 64 - length));
        for (size_t i = at; i < at + length; ++i) b[i] = otherThan(old[i], rng);
    }
    return b;
}

struct Piece {
    size_t start;
    size_t size;
};

// Splits `old` into pieces; the first holds the header and stays first.
// A text file is cut only after a line end.
std::vector<Piece> cutPieces(const Bytes& old, size_t count, bool text, SampleRandom& rng) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i < count; ++i) {
        size_t at = size_t(rng.between(64, old.size() - 64));
        if (text) {
            while (at < old.size() && old[at - 1] != '\n') ++at;
        }
        cuts.push_back(at);
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<Piece> pieces;
    size_t start = 0;
    for (size_t cut : cuts) {
        if (cut - start < 64 || old.size() - cut < 64) continue;
        pieces.push_back({start, cut - start});
        start = cut;
    }
    pieces.push_back({start, old.size() - start});
    return pieces;
}

Bytes freshBytes(size_t size, bool text, SampleRandom& rng) {
    if (text) {
        Bytes b;
        while (b.size() < size) {
            std::string line = textLine(rng, true);
            b.insert(b.end(), line.begin(), line.end());
        }
        return b;
    }
    Bytes b(size);
    rng.fill(b.data(), b.size());
    return b;
}

// Parts of the file swapped, new parts inserted and old ones dropped. At least
// one pair of neighbours is swapped, so some copy reads the old file behind
// the previous one, and the size always changes.
Bytes changeRearranged(const GameFile& file, const Bytes& old, SampleRandom& rng, bool large) {
    bool text = file.content == FileContent::text;
    size_t count = old.size() >= (1 << 20) ? size_t(rng.between(500, 700)) : size_t(rng.between(24, 40));
    // Text gains a few lines at a time; packed data bigger blocks.
    size_t biggestInsert = text ? 256 : large ? 4 << 10 : 1 << 10;
    std::vector<Piece> pieces = cutPieces(old, count, text, rng);

    Bytes b;
    b.reserve(old.size() + old.size() / 8);
    auto emit = [&](Piece p) { b.insert(b.end(), old.begin() + p.start, old.begin() + p.start + p.size); };
    size_t mustSwap = pieces.size() > 2 ? size_t(rng.between(1, pieces.size() - 2)) : 0;
    for (size_t i = 0; i < pieces.size();) {
        if (i > 0 && rng.chance(30)) {
            Bytes fresh = freshBytes(size_t(rng.between(16, biggestInsert)), text, rng);
            b.insert(b.end(), fresh.begin(), fresh.end());
        }
        if (i > 0 && i + 1 < pieces.size() && (i == mustSwap || rng.chance(20))) {
            emit(pieces[i + 1]);
            emit(pieces[i]);
            i += 2;
            continue;
        }
        Piece p = pieces[i++];
        if (!text && p.size >= 512 && rng.chance(15)) {
            size_t drop = size_t(rng.between(16, std::min<size_t>(p.size / 4, 4096)));
            size_t at = size_t(rng.between(64, p.size - drop - 64));
            emit({p.start, at});
            emit({p.start + at + drop, p.size - at - drop});
        } else if (text && i > 1 && rng.chance(10)) {
            continue;  // a block of lines removed
        } else {
            emit(p);
        }
    }
    if (b.size() == old.size()) {
        Bytes fresh = freshBytes(7, text, rng);
        b.insert(b.end(), fresh.begin(), fresh.end());
    }
    if (!text) stampBinaryHeader(b, extensionOf(file.path));
    return b;
}

// An archive: "EPAK", member count, a directory of (name, offset, size), then
// the members. 1.91 changes every third member and adds one at the end.
Bytes archiveOfSize(const WholeFile& file, int minor, SampleRandom& rng) {
    size_t members = 12;
    size_t memberSize = file.size / (members + 1);
    size_t count = minor >= 91 ? members + 1 : members;
    size_t directory = 8 + count * 40;
    Bytes b(directory + count * memberSize);
    std::copy_n("EPAK", 4, b.begin());
    storeLe32(b, 4, uint32_t(count));
    for (size_t m = 0; m < count; ++m) {
        std::string name = std::string(kWords[m % kWordCount]) + "_" + std::to_string(m) + ".chunk";
        size_t entry = 8 + m * 40;
        std::copy(name.begin(), name.end(), b.begin() + entry);
        storeLe32(b, entry + 32, uint32_t(directory + m * memberSize));
        storeLe32(b, entry + 36, uint32_t(memberSize));
        bool changed = minor >= 91 && m % 3 == 0;
        SampleRandom memberRng = rng.fork(m * 2 + (changed ? 1 : 0));
        memberRng.fill(b.data() + directory + m * memberSize, memberSize);
    }
    return b;
}

}  // namespace

Bytes makeOldContent(const GameFile& file, SampleRandom& rng) {
    switch (file.content) {
        case FileContent::text:
            return textOfSize(file.size, rng, extensionOf(file.path) == "SCR");
        case FileContent::wave:
            return waveOfSize(file.size, rng);
        case FileContent::bitmap:
            return bitmapOfSize(file.size, rng);
        case FileContent::binary:
            break;
    }
    return binaryOfSize(file.size, extensionOf(file.path), rng);
}

Bytes makeNewContent(const GameFile& file, const Bytes& old, SampleRandom& rng, bool large) {
    switch (file.change) {
        case FileChange::unchanged:
            return old;
        case FileChange::inPlace:
            return changeInPlace(old, rng);
        case FileChange::scattered:
            return changeScattered(old, rng);
        case FileChange::rearranged:
            return changeRearranged(file, old, rng, large);
    }
    return old;
}

Bytes makeWholeContent(const WholeFile& file, int minor, SampleRandom rng) {
    // The 1.85 file is the 1.91 file's predecessor: a little smaller, other bytes.
    size_t size = minor >= 91 ? file.size : file.size - file.size / 16;
    SampleRandom versionRng = rng.fork(uint64_t(minor));
    switch (file.kind) {
        case WholeFileKind::archive:
            return archiveOfSize(file, minor, rng);
        case WholeFileKind::binaryTable:
            return binaryOfSize(size, "BIN", versionRng);
        case WholeFileKind::textTable:
            return textOfSize(size, versionRng, false);
        case WholeFileKind::gameExecutable:
            break;
    }
    return Bytes();
}
