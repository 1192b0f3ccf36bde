// What the durable replace costs: each file given is written to a scratch
// name beside itself the way the patcher writes a new file, closed, flushed
// with the patcher's flushGameFile in every other pass, and moved into place.
// Plain and flushed passes take turns, so both meet the same disk state.
//   bench_flush_cost.exe ROUNDS FILE...
// Prints one line: files, bytes, and the seconds of all plain and of all
// flushed passes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "patch/game_files.h"

namespace {

bool readWhole(const char* path, std::vector<char>& bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(size_t(size));
    bool ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

bool writeNew(const std::string& path, const std::vector<char>& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        DWORD piece = DWORD(bytes.size() - done < 0x100000 ? bytes.size() - done : 0x100000), written = 0;
        ok = WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written == piece;
        done += piece;
    }
    return CloseHandle(file) && ok;
}

double seconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_flush_cost ROUNDS FILE...\n");
        return 2;
    }
    int rounds = std::atoi(argv[1]);
    double spent[2] = {0, 0};
    unsigned long long total = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            bool flushed = (round + turn) % 2 == 1;
            for (int i = 2; i < argc; ++i) {
                std::vector<char> bytes;
                if (!readWhole(argv[i], bytes)) {
                    std::fprintf(stderr, "bench_flush_cost: cannot read %s\n", argv[i]);
                    return 1;
                }
                if (round == 0 && turn == 0) total += bytes.size();
                std::string temp = std::string(argv[i]) + ".tmp", placed = std::string(argv[i]) + ".placed";
                double start = seconds();
                bool ok = writeNew(temp, bytes) && (!flushed || flushGameFile(temp.c_str())) &&
                          MoveFileExA(temp.c_str(), placed.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                spent[flushed] += seconds() - start;
                if (!ok) {
                    std::fprintf(stderr, "bench_flush_cost: cannot write %s\n", temp.c_str());
                    return 1;
                }
                DeleteFileA(placed.c_str());
            }
        }
    }
    std::printf("files %d bytes %llu rounds %d plain %.3f flushed %.3f\n", argc - 2, total, rounds, spent[0], spent[1]);
    return 0;
}
