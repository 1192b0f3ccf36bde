// Computes the CRC-32 of a file with the patcher's own code under Wine and
// prints the seconds it took (opening and reading included), the CRC, the
// value GNU cksum gives for the same bytes, and the path this processor uses;
// or the rate of each path in the 32-bit build.
//   bench_crc_wine.exe read|map|verify FILE
//   read: ReadFile in 64 KiB pieces; map: the patcher's MappedFile in 64 MiB
//   windows (a 32-bit process may find no room for one view of a large file);
//   verify: the verification's own FileCrcReader (any size)
//   bench_crc_wine.exe paths
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "package/mapped_file.h"
#include "tools/bench/crc_cksum.h"
#include "tools/bench/crc_path_rates.h"
#include "verify/file_crc.h"

namespace {

bool crcByReading(const char* path, uint32_t& crc, uint64_t& length) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<uint8_t> buffer(64 * 1024);
    DWORD got = 0;
    bool ok;
    while ((ok = ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr)) && got > 0) {
        crc = crc32Update(crc, buffer.data(), got);
        length += got;
    }
    CloseHandle(file);
    return ok;
}

bool crcByMapping(const char* path, uint32_t& crc, uint64_t& length) {
    const int32_t window = 64 * 1024 * 1024;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &attributes) || attributes.nFileSizeHigh != 0 ||
        attributes.nFileSizeLow > 0x7FFFFFFFu)
        return false;
    const int32_t size = int32_t(attributes.nFileSizeLow);
    MappedFile file;
    for (int32_t offset = 0; offset < size; offset += window) {
        file.open(path, offset, window);
        if (!file.view) return false;
        crc = crc32Update(crc, static_cast<const uint8_t*>(file.view), size_t(file.viewLength));
        length += uint64_t(file.viewLength);
    }
    file.close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "paths") == 0) return printCrcPathRates();
    bool map = argc == 3 && std::strcmp(argv[1], "map") == 0;
    bool verify = argc == 3 && std::strcmp(argv[1], "verify") == 0;
    if (argc != 3 || (!map && !verify && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: bench_crc_wine read|map|verify FILE, or paths\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    uint32_t crc = 0;
    uint64_t length = 0;
    bool ok;
    if (verify) {
        FileCrcReader reader;
        ok = reader.compute(argv[2], crc) == FileCrcResult::computed;
        WIN32_FILE_ATTRIBUTE_DATA attributes;
        ok = ok && GetFileAttributesExA(argv[2], GetFileExInfoStandard, &attributes);
        if (ok) length = uint64_t(attributes.nFileSizeHigh) << 32 | attributes.nFileSizeLow;
    } else {
        ok = map ? crcByMapping(argv[2], crc, length) : crcByReading(argv[2], crc, length);
    }
    QueryPerformanceCounter(&end);
    if (!ok) {
        std::fprintf(stderr, "bench_crc_wine: cannot read %s\n", argv[2]);
        return 1;
    }
    std::printf("%.4f %08X %u %s\n", double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart), unsigned(crc),
                unsigned(cksumFromCrc(crc, length)), crc32PathName(crc32ActivePath()));
    return 0;
}
