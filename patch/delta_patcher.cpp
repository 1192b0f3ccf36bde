#include "patch/delta_patcher.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "patch/delta_apply.h"
#include "patch/file_sink.h"
#include "patch/patch_log.h"
#include "verify/crc32.h"

namespace {

const char kIncompatible[] = "Incompatible patch version.\n";

// Read windows of an apply that streams an input: wide enough that each read
// costs little next to its bytes, small enough to fit any address space.
constexpr size_t kStreamWindowSize = size_t(1) << 20;

ByteRange rangeOf(const MappedFile& file) {
    if (!file.view) return ByteRange{nullptr, 0};
    return ByteRange{static_cast<const uint8_t*>(file.view), size_t(file.viewLength)};
}

// Inputs up to this size are mapped whole, as the apply reads them fastest;
// larger ones are read by position, so that no file's size depends on the
// address space a 32-bit process has left.
constexpr uint64_t kMapWholeLimit = uint64_t(256) << 20;

// Opens the file mapped whole or, when it is larger than kMapWholeLimit or
// cannot be mapped, for reading by position. An empty file is neither, like
// an absent one.
void openInput(const char* path, MappedFile& mapped, FileInput& stream) {
    mapped.close();
    if (!stream.open(path)) return;
    uint64_t size = stream.size();
    if (size == 0 || size > kMapWholeLimit) {
        if (size == 0) stream.close();
        return;
    }
    stream.close();
    mapped.open(path, 0, MappedFile::kWholeFile);
    if (!mapped.view) stream.open(path);
}

bool readable(const MappedFile& mapped, const FileInput& stream) {
    return mapped.view || stream.isOpen();
}

int32_t saturatedLength(const MappedFile& mapped, const FileInput& stream) {
    if (mapped.view) return mapped.viewLength;
    return stream.size() > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(stream.size());
}

// The delta's first bytes, for its kind and sizes, from whichever form it is open in.
DeltaHeader headerOf(const MappedFile& mapped, FileInput& stream) {
    if (mapped.view) return readDeltaHeader(rangeOf(mapped));
    uint8_t head[kDeltaHeaderSize];
    size_t length = stream.size() < kDeltaHeaderSize ? size_t(stream.size()) : kDeltaHeaderSize;
    if (!stream.readAt(0, head, length)) return DeltaHeader{};
    return readDeltaHeader(ByteRange{head, length});
}

// The new file, created when the apply hands it its first bytes or finishes
// an empty file: a delta refused for its kind or old size creates nothing.
class NewFileSink : public DeltaSink {
public:
    NewFileSink(const char* path, DeltaPatcher::WriteObserver observer, void* context)
        : path_(path), observer_(observer), context_(context) {}
    bool write(const uint8_t* bytes, size_t size) override {
        if (!opened() || !file_.write(bytes, size)) return false;
        crc_ = crc32Update(crc_, bytes, size);  // the block is still in the cache
        stopped_ = observer_ && !observer_(context_, size);
        return !stopped_;
    }
    bool stopped() const { return stopped_; }
    bool finish() override { return opened() && file_.finish(); }
    void close() { file_.close(); }
    bool created() const { return created_; }
    uint32_t crc() const { return crc_; }

private:
    bool opened() {
        if (!tried_) {
            tried_ = true;
            created_ = file_.open(path_);
        }
        return created_;
    }
    const char* path_;
    DeltaPatcher::WriteObserver observer_;
    void* context_;
    bool stopped_ = false;
    uint32_t crc_ = 0;
    FileSink file_;
    bool tried_ = false;
    bool created_ = false;
};

// Reports a wrong delta.
void reportFailure(const DeltaOutcome& out, const char* newPath, const char* deltaPath, int32_t oldLength,
                   int32_t deltaLength) {
    switch (out.result) {
        case DeltaResult::writeFailed:
            std::printf("Cannot write %s\n", newPath);
            writePatchLog("Cannot write %s\n", newPath);
            break;
        case DeltaResult::copyOutsideOld:
            std::fputs(kIncompatible, stdout);
            writePatchLog("File %s: copy range outside the old file: %d bytes at %d (old=%d)\n", deltaPath,
                          out.rangeCount, out.rangeOffset, oldLength);
            break;
        case DeltaResult::literalOutsideDelta:
            std::fputs(kIncompatible, stdout);
            writePatchLog("File %s: literal run past the end: %d bytes at %d (delta=%d)\n", deltaPath, out.rangeCount,
                          out.rangeOffset, deltaLength);
            break;
        case DeltaResult::badChecksum:
            std::fputs(kIncompatible, stdout);
            writePatchLog("File %s: bad checksum: %d (expected=%d)\n", newPath, out.sum, out.checksum);
            break;
        case DeltaResult::badSize:
            std::fputs(kIncompatible, stdout);
            writePatchLog("File %s: bad size: %d (expected=%d)\n", newPath, out.produced, out.header.newSize);
            break;
        default:
            break;
    }
}

bool endsWithUpd(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    const char* want = ".upd";
    for (; *dot && *want; ++dot, ++want) {
        char c = *dot;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != *want) return false;
    }
    return *dot == 0 && *want == 0;
}

// dir + name into a 1024-byte buffer, optionally cut at the last '.'.
bool joinPath(char (&out)[1024], const char* dir, const char* name, bool cutExtension) {
    int n = std::snprintf(out, sizeof out, "%s%s", dir, name);
    if (n < 0 || size_t(n) >= sizeof out) return false;
    if (cutExtension) {
        char* dot = std::strrchr(out, '.');
        if (dot) *dot = 0;
    }
    return true;
}

}  // namespace

bool DeltaPatcher::apply(const char* newPath, const char* deltaPath, const char* oldPath, bool removeOnFailure) {
    builtFile = false;
    openInput(oldPath, oldFile, oldStream);
    openInput(deltaPath, deltaFile, deltaStream);
    if (!readable(deltaFile, deltaStream)) {
        std::printf("Cannot read %s\n", deltaPath);
        writePatchLog("Cannot read %s\n", deltaPath);
        return false;
    }
    int32_t oldLength = saturatedLength(oldFile, oldStream);
    int32_t deltaLength = saturatedLength(deltaFile, deltaStream);

    DeltaHeader header = headerOf(deltaFile, deltaStream);
    if (header.hasKind && header.kind == DeltaKindBuildFromOld && !readable(oldFile, oldStream)) {
        std::printf("Warning: Cannot read %s\n", oldPath);
        writePatchLog("Cannot read %s\n", oldPath);
    }

    NewFileSink sink(newPath, writeObserver, observerContext);
    DeltaOutcome out;
    GatherBuffer gather{writeBuffer.get(), kDeltaWriteBufferSize};
    if (!oldStream.isOpen() && !deltaStream.isOpen()) {
        out = applyDelta(rangeOf(oldFile), rangeOf(deltaFile), sink, gather);
    } else {
        MemoryInput oldInMemory(rangeOf(oldFile)), deltaInMemory(rangeOf(deltaFile));
        PositionedInput& old = oldStream.isOpen() ? static_cast<PositionedInput&>(oldStream) : oldInMemory;
        PositionedInput& delta = deltaStream.isOpen() ? static_cast<PositionedInput&>(deltaStream) : deltaInMemory;
        std::unique_ptr<uint8_t[]> windows(new (std::nothrow) uint8_t[2 * kStreamWindowSize]);
        if (!windows) {
            const char* path = deltaStream.isOpen() ? deltaPath : oldPath;
            std::printf("Cannot read %s\n", path);
            writePatchLog("Cannot read %s\n", path);
            return false;
        }
        StreamBuffers buffers{gather, windows.get(), kStreamWindowSize, windows.get() + kStreamWindowSize,
                              kStreamWindowSize};
        out = applyDeltaStreamed(old, delta, sink, buffers);
    }
    sink.close();  // before a removal; a no-op once the apply has finished it
    switch (out.result) {
        case DeltaResult::built:
            closeInputs();
            builtFile = true;
            builtCrc = sink.crc();
            return true;
        case DeltaResult::removeNew:
            std::remove(newPath);
            return true;
        case DeltaResult::emptyDelta:
        case DeltaResult::unknownKind:
            return false;
        case DeltaResult::oldSizeMismatch:
            std::fputs(kIncompatible, stdout);
            writePatchLog("File %s: bad size: %d (old=%d, new=%d)\n", oldPath, oldLength, header.oldSize,
                          header.newSize);
            return false;
        case DeltaResult::outOfPairs:
            // No message, and the partly written file stays: its reader (the
            // delta pass) removes or rebuilds it.
            return false;
        case DeltaResult::readFailed: {
            const char* path = deltaStream.readFailed() ? deltaPath : oldPath;
            std::printf("Cannot read %s\n", path);
            writePatchLog("Cannot read %s\n", path);
            if (removeOnFailure && sink.created()) std::remove(newPath);
            return false;
        }
        default:
            if (sink.stopped()) {
                std::remove(newPath);
                return false;
            }
            reportFailure(out, newPath, deltaPath, oldLength, deltaLength);
            if (removeOnFailure && sink.created()) std::remove(newPath);
            return false;
    }
}

bool DeltaPatcher::applyNamed(const char* newDir, const char* deltaDir, const char* oldDir, const char* name) {
    if (!endsWithUpd(name)) return true;
    char newPath[1024];
    char deltaPath[1024];
    char oldPath[1024];
    // Longer paths are outside the design; refusing beats patching a cut name.
    if (!joinPath(newPath, newDir, name, true) || !joinPath(deltaPath, deltaDir, name, false) ||
        !joinPath(oldPath, oldDir, name, true)) {
        std::printf("Path too long: %s\n", name);
        writePatchLog("Path too long: %s\n", name);
        return false;
    }
    return apply(newPath, deltaPath, oldPath, true);
}

void DeltaPatcher::closeInputs() {
    deltaFile.close();
    deltaStream.close();
    oldFile.close();
    oldStream.close();
}

DeltaPatcher* createDeltaPatcher() {
    std::unique_ptr<DeltaPatcher> patcher(new (std::nothrow) DeltaPatcher());
    if (!patcher) return nullptr;
    patcher->writeBuffer.reset(new (std::nothrow) uint8_t[kDeltaWriteBufferSize]);
    return patcher->writeBuffer ? patcher.release() : nullptr;
}
