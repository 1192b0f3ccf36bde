// orvpack delta: maps both files and writes the delta beside its target.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/delta_encoder.h"
#include "tools/orvpack/file_checks.h"
#include "tools/orvpack/host_mapped_file.h"
#include "tools/orvpack/safe_output.h"

const char* deltaUsage() {
    return "  orvpack delta OLD NEW -o OUT.UPD\n"
           "      Writes the delta that turns OLD into NEW (kind 1; kind 0 when OLD is\n"
           "      absent). Files must be smaller than 2 GiB.\n";
}

namespace {

// Adapts OutputFile to the encoder's ByteOutput; it holds a reference, so the OutputFile must
// outlive it.
class FileOutput : public ByteOutput {
public:
    explicit FileOutput(OutputFile& out) : out_(out) {}
    bool write(const uint8_t* bytes, size_t size) override { return out_.write(bytes, size); }

private:
    OutputFile& out_;
};

// Prints the reason and returns true only when the size exceeds kDeltaMaxFileSize.
bool tooLarge(const char* path, uint64_t size) {
    if (size <= uint64_t(kDeltaMaxFileSize)) return false;
    std::fprintf(stderr, "orvpack delta: %s is %s; a delta holds files of at most %d bytes (sizes are signed 32-bit)\n",
                 path, sizeText(size).c_str(), kDeltaMaxFileSize);
    return true;
}

}  // namespace

int runDeltaCommand(int argc, char** argv) {
    const char* cmd = "delta";
    if (wantsHelp(argc, argv)) return showUsage(deltaUsage());
    const char* positional[2] = {nullptr, nullptr};
    int positionals = 0;
    const char* outPath = nullptr;
    int code = kExitUsage;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0) {
            if (!(outPath = optionValue(argc, argv, i, cmd, deltaUsage(), code))) return code;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usageError(cmd, std::string("unknown option ") + argv[i], deltaUsage());
        } else if (positionals < 2) {
            positional[positionals++] = argv[i];
        } else {
            return usageError(cmd, "too many arguments", deltaUsage());
        }
    }
    if (positionals != 2 || !outPath) return usageError(cmd, "needs OLD, NEW and -o OUT.UPD", deltaUsage());
    const char* oldPath = positional[0];
    const char* newPath = positional[1];

    // Type and size first: a FIFO or a device is refused before it is opened.
    std::string error;
    // A missing old file is allowed and leads to a kind 0 delta; any other failure to inspect it
    // ends the command.
    PathInfo oldInfo, newInfo;
    if (!inspectPath(oldPath, oldInfo, error)) return reportFailure(cmd, error, kExitFailed);
    bool oldExists = oldInfo.kind != PathKind::missing;
    if (oldExists && !checkInputFile(oldPath, uint64_t(kDeltaMaxFileSize), oldInfo, error)) {
        // A regular file that fails the check is either too large (exit 2) or unreadable (exit 1);
        // a FIFO, device or folder is refused with exit 2.
        if (oldInfo.kind == PathKind::regularFile) return tooLarge(oldPath, oldInfo.size) ? kExitUsage : kExitFailed;
        return reportFailure(cmd, error, kExitUsage);
    }
    if (!checkInputFile(newPath, uint64_t(kDeltaMaxFileSize), newInfo, error)) {
        if (newInfo.kind == PathKind::regularFile) return tooLarge(newPath, newInfo.size) ? kExitUsage : kExitFailed;
        return reportFailure(cmd, error, kExitUsage);
    }
    std::string target;
    // The output path is settled before anything is opened, so a bad output is refused with exit 2
    // before any byte is written.
    if (!resolveOutputFile(outPath, {oldInfo.id, newInfo.id}, target, error))
        return reportFailure(cmd, error, kExitUsage);

    // The old file is mapped even when it is missing; its ok() then stands for "old exists" when
    // encoding.
    HostMappedFile oldFile(oldPath);
    if (oldExists && !oldFile.ok())
        return reportFailure(cmd, std::string("cannot read ") + oldPath + ": " + oldFile.error(), kExitFailed);
    HostMappedFile newFile(newPath);
    if (!newFile.ok())
        return reportFailure(cmd, std::string("cannot read ") + newPath + ": " + newFile.error(), kExitFailed);
    // Sizes are checked again on the mapped bytes, because a file can grow between inspection and
    // mapping.
    if (tooLarge(oldPath, oldFile.size()) || tooLarge(newPath, newFile.size())) return kExitUsage;

    // The output is opened only after both inputs are mapped and checked.
    OutputFile out;
    if (!out.open(target, error)) return reportFailure(cmd, error, kExitFailed);
    FileOutput output(out);
    EncodeResult result = encodeDelta(oldFile.range(), oldFile.ok(), newFile.range(), output);
    // Sizes were already checked, so the only failure left here is a write failure.
    if (result != EncodeResult::ok) return reportFailure(cmd, out.writeError(), kExitFailed);
    // Commit happens only after the whole delta has been written.
    if (!out.commit(error)) return reportFailure(cmd, error, kExitFailed);
    return kExitOk;
}
