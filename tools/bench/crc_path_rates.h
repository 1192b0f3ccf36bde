#pragma once
// Throughput of each CRC path this processor can run, over 64 MiB already in
// memory: what each path costs apart from reading the file. Prints one line
// per path, "name GB/s" (the best of three passes), with the name's spaces as
// underscores.
#include <chrono>
#include <cstdio>
#include <vector>

#include "verify/crc32_paths.h"

inline int printCrcPathRates() {
    struct Path {
        const char* name;
        uint32_t (*update)(uint32_t, const uint8_t*, size_t);
        bool available;
    };
    const Path paths[] = {
        {"table", crc32UpdateByTable, true},
        {"slicing-by-16", crc32UpdateSliced, true},
        {"folding_128-bit", crc32UpdateFolded, crc32FoldingAvailable()},
        {"folding_256-bit", crc32UpdateFoldedWide, crc32WideFoldingAvailable()},
    };
    std::vector<uint8_t> bytes(64u << 20);
    uint32_t seed = 1;
    for (uint8_t& b : bytes) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    const uint32_t expected = crc32UpdateByTable(0, bytes.data(), bytes.size());
    for (const Path& path : paths) {
        if (!path.available) continue;
        double seconds = 0;
        for (int pass = 0; pass < 3; ++pass) {
            auto start = std::chrono::steady_clock::now();
            uint32_t crc = path.update(0, bytes.data(), bytes.size());
            double passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (crc != expected) {
                std::fprintf(stderr, "%s gave %08X, the table %08X\n", path.name, unsigned(crc), unsigned(expected));
                return 1;
            }
            if (pass == 0 || passSeconds < seconds) seconds = passSeconds;
        }
        std::printf("%s %.2f\n", path.name, double(bytes.size()) / seconds / 1e9);
    }
    return 0;
}
