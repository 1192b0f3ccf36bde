// orvpack delta: maps both files and writes the delta beside nothing else.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/orvpack/commands.h"
#include "tools/orvpack/delta_encoder.h"
#include "tools/orvpack/host_mapped_file.h"

const char* deltaUsage() {
    return "orvpack delta OLD NEW -o OUT.UPD\n"
           "  Writes the delta that turns OLD into NEW (kind 1; kind 0 when OLD is absent).\n"
           "  Files must be smaller than 2 GiB. Exit 0 ok, 1 failure, 2 bad input or usage.\n";
}

namespace {

class FileOutput : public ByteOutput {
public:
    explicit FileOutput(FILE* f) : file_(f) {}
    bool write(const uint8_t* bytes, size_t size) override { return std::fwrite(bytes, 1, size, file_) == size; }

private:
    FILE* file_;
};

int usageError(const char* why) {
    std::fprintf(stderr, "orvpack delta: %s\nusage: %s", why, deltaUsage());
    return 2;
}

bool tooLarge(const char* path, uint64_t size) {
    if (size <= uint64_t(kDeltaMaxFileSize)) return false;
    std::fprintf(stderr,
                 "orvpack delta: %s is %llu bytes; a delta holds files of at most %d bytes "
                 "(sizes are signed 32-bit)\n",
                 path, static_cast<unsigned long long>(size), kDeltaMaxFileSize);
    return true;
}

}  // namespace

int runDeltaCommand(int argc, char** argv) {
    const char* positional[2] = {nullptr, nullptr};
    int positionals = 0;
    const char* outPath = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) return usageError("-o needs a file name");
            outPath = argv[++i];
        } else if (positionals < 2) {
            positional[positionals++] = argv[i];
        } else {
            return usageError("too many arguments");
        }
    }
    if (positionals != 2 || !outPath) return usageError("needs OLD, NEW and -o OUT.UPD");
    const char* oldPath = positional[0];
    const char* newPath = positional[1];

    HostMappedFile oldFile(oldPath);
    if (!oldFile.ok() && !oldFile.missing()) {
        std::fprintf(stderr, "orvpack delta: cannot read %s: %s\n", oldPath, oldFile.error().c_str());
        return 1;
    }
    HostMappedFile newFile(newPath);
    if (!newFile.ok()) {
        std::fprintf(stderr, "orvpack delta: cannot read %s: %s\n", newPath, newFile.error().c_str());
        return 1;
    }
    if (tooLarge(oldPath, oldFile.size()) || tooLarge(newPath, newFile.size())) return 2;

    FILE* out = std::fopen(outPath, "wb");
    if (!out) {
        std::fprintf(stderr, "orvpack delta: cannot write %s\n", outPath);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    FileOutput output(out);
    EncodeResult result = encodeDelta(oldFile.range(), oldFile.ok(), newFile.range(), output);
    bool closed = std::fclose(out) == 0;
    if (result != EncodeResult::ok || !closed) {
        std::remove(outPath);
        std::fprintf(stderr, "orvpack delta: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}
