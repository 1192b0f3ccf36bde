// sample_game: writes an installed Orvane 1.85, its 1.91 successor and the
// package folder of the patch between them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/sample_game/sample_writer.h"

namespace {

const char kUsage[] =
    "sample_game OUT [--seed N] [--large]\n"
    "  Writes OUT/game-1.85, OUT/game-1.91 and OUT/package (replacing those three\n"
    "  folders). The same seed gives the same bytes; --large makes the biggest file\n"
    "  about 180 MB. Exit 0 ok, 1 failure, 2 bad usage.\n";

// Returns 2, the bad-usage exit code, so callers can return its result straight from main.
int usageError(const char* why) {
    std::fprintf(stderr, "sample_game: %s\nusage: %s", why, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SampleOptions options;
    const char* outDir = nullptr;
    // Options and the folder may come in any order; --help wins as soon as it is reached, even
    // after other arguments.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--large") == 0) {
            options.large = true;
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            if (i + 1 >= argc) return usageError("--seed needs a number");
            char* end = nullptr;
            // errno is cleared first because strtoull only sets it on overflow; the checks then
            // reject overflow, trailing characters and an empty number.
            errno = 0;
            options.seed = std::strtoull(argv[++i], &end, 10);
            if (errno || *end || end == argv[i]) return usageError("--seed needs a decimal number");
        } else if (argv[i][0] == '-' || outDir) {
            return usageError((std::string("unexpected argument ") + argv[i]).c_str());
        } else {
            outDir = argv[i];
        }
    }
    if (!outDir) return usageError("needs the output folder");

    SampleSummary s;
    std::string error;
    // On failure the message comes from writeSampleGame and the exit code is 1; files already
    // written stay.
    if (!writeSampleGame(options, outDir, s, error)) {
        std::fprintf(stderr, "sample_game: %s\n", error.c_str());
        return 1;
    }
    // uint64_t values are cast because %llu needs unsigned long long on every platform.
    std::printf("sample_game: seed %llu%s into %s\n", static_cast<unsigned long long>(options.seed),
                options.large ? ", large" : "", outDir);
    std::printf("  game files: %zu (%llu bytes at 1.85, %llu at 1.91; biggest %s, %llu bytes)\n", s.gameFiles,
                static_cast<unsigned long long>(s.oldGameBytes), static_cast<unsigned long long>(s.newGameBytes),
                s.biggestNewPath.c_str(), static_cast<unsigned long long>(s.biggestNewFile));
    std::printf(
        "  deltas: %zu unchanged-file, %zu in-place, %zu general (%zu resized with copies going back); "
        "%llu bytes, at most %zu pairs\n",
        s.unchangedDeltas, s.inPlaceDeltas, s.generalDeltas, s.resizedGoingBack,
        static_cast<unsigned long long>(s.deltaBytes), s.mostPairs);
    std::printf("  whole files: %zu (%llu bytes)\n", s.wholeFiles, static_cast<unsigned long long>(s.wholeBytes));
    return 0;
}
