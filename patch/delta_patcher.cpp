#include "patch/delta_patcher.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "patch/delta_apply.h"
#include "patch/file_sink.h"
#include "patch/patch_log.h"

namespace {

const char kIncompatible[] = "Incompatible patch version.\n";

ByteRange rangeOf(const MappedFile& file) {
    if (!file.view) return ByteRange{nullptr, 0};
    return ByteRange{static_cast<const uint8_t*>(file.view), size_t(file.viewLength)};
}

// Reports a wrong delta, and removes the output when asked to.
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
        default:  // outOfPairs: no message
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
    oldFile.open(oldPath, 0, MappedFile::kWholeFile);
    deltaFile.open(deltaPath, 0, MappedFile::kWholeFile);
    if (!deltaFile.view) {
        std::printf("Cannot read %s\n", deltaPath);
        writePatchLog("Cannot read %s\n", deltaPath);
        return false;
    }
    ByteRange delta = rangeOf(deltaFile);
    ByteRange old = rangeOf(oldFile);
    int32_t oldLength = int32_t(old.size);

    DeltaHeader header = readDeltaHeader(delta);
    switch (header.kind) {
        case DeltaKindBuild:
            break;
        case DeltaKindBuildFromOld:
            if (!oldFile.view) {
                std::printf("Warning: Cannot read %s\n", oldPath);
                writePatchLog("Cannot read %s\n", oldPath);
            }
            break;
        case DeltaKindRemove:
            std::remove(newPath);
            return true;
        default:
            return false;
    }

    if (header.oldSize != oldLength) {
        std::fputs(kIncompatible, stdout);
        writePatchLog("File %s: bad size: %d (old=%d, new=%d)\n", oldPath, oldLength, header.oldSize, header.newSize);
        return false;
    }

    FileSink sink;
    if (!sink.open(newPath)) {
        std::printf("Cannot write %s\n", newPath);
        writePatchLog("Cannot write %s\n", newPath);
        return false;
    }
    DeltaOutcome out =
        applyDeltaPairs(header, old, delta, sink, GatherBuffer{writeBuffer.get(), kDeltaWriteBufferSize});
    sink.close();  // before a removal; a no-op once the apply has finished it
    if (out.result != DeltaResult::built) {
        reportFailure(out, newPath, deltaPath, oldLength, int32_t(delta.size));
        if (removeOnFailure) std::remove(newPath);
        return false;
    }
    closeInputs();
    return true;
}

bool DeltaPatcher::applyNamed(const char* newDir, const char* deltaDir, const char* oldDir, const char* name) {
    if (!endsWithUpd(name)) return true;
    char newPath[1024];
    char deltaPath[1024];
    char oldPath[1024];
    // Longer paths are outside the design; refusing beats patching a cut name.
    if (!joinPath(newPath, newDir, name, true) || !joinPath(deltaPath, deltaDir, name, false) ||
        !joinPath(oldPath, oldDir, name, true))
        return false;
    return apply(newPath, deltaPath, oldPath, true);
}

void DeltaPatcher::closeInputs() {
    deltaFile.close();
    oldFile.close();
}

DeltaPatcher* createDeltaPatcher() {
    std::unique_ptr<DeltaPatcher> patcher(new (std::nothrow) DeltaPatcher());
    if (!patcher) return nullptr;
    patcher->writeBuffer.reset(new (std::nothrow) uint8_t[kDeltaWriteBufferSize]);
    return patcher->writeBuffer ? patcher.release() : nullptr;
}
