// Computes the CRC-32 of a file natively and prints the seconds it took
// (opening and reading included), the CRC, the value GNU cksum gives for the
// same bytes, and the path this processor uses; or the rate of each path.
//   bench_crc_native read|map FILE
//   read: read() in 64 KiB pieces, as cksum reads; map: the whole file mapped
//   bench_crc_native paths
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/bench/crc_cksum.h"
#include "tools/bench/crc_path_rates.h"
#include "tools/orvpack/host_mapped_file.h"

namespace {

bool crcByReading(const char* path, uint32_t& crc, uint64_t& length) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<uint8_t> buffer(64 * 1024);
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
        crc = crc32Update(crc, buffer.data(), size_t(got));
        length += uint64_t(got);
    }
    ::close(fd);
    return got == 0;
}

bool crcByMapping(const char* path, uint32_t& crc, uint64_t& length) {
    HostMappedFile file(path);
    if (!file.ok()) return false;
    crc = crc32Update(0, file.range().bytes, file.range().size);
    length = file.size();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "paths") == 0) return printCrcPathRates();
    bool map = argc == 3 && std::strcmp(argv[1], "map") == 0;
    if (argc != 3 || (!map && std::strcmp(argv[1], "read") != 0)) {
        std::fprintf(stderr, "usage: bench_crc_native read|map FILE, or paths\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    uint32_t crc = 0;
    uint64_t length = 0;
    bool ok = map ? crcByMapping(argv[2], crc, length) : crcByReading(argv[2], crc, length);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "bench_crc_native: cannot read %s\n", argv[2]);
        return 1;
    }
    std::printf("%.4f %08X %u %s\n", seconds, unsigned(crc), unsigned(cksumFromCrc(crc, length)),
                crc32PathName(crc32ActivePath()));
    return 0;
}
