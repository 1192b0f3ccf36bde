// What address space a 32-bit process has left once it has mapped a file
// whole, as the patcher maps its own executable: prints the mapping's size,
// the free address space in total and the largest free block, in MiB.
//   bench_address_space[_laa].exe FILE
#include <windows.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_address_space FILE\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);

    // What can still be reserved, largest block first, until nothing of a
    // MiB is left: the system may hand out space that VirtualQuery does not
    // call free, so it is asked by reserving.
    uint64_t free = 0, largest = 0;
    for (;;) {
        uint64_t low = 0, high = uint64_t(4) << 30;  // the largest reservable size lies in [low, high)
        while (high - low > (uint64_t(1) << 20)) {
            uint64_t mid = (low + high) / 2;
            void* block = VirtualAlloc(nullptr, SIZE_T(mid), MEM_RESERVE, PAGE_NOACCESS);
            if (block) {
                VirtualFree(block, 0, MEM_RELEASE);
                low = mid;
            } else {
                high = mid;
            }
        }
        if (low < (uint64_t(1) << 20) || !VirtualAlloc(nullptr, SIZE_T(low), MEM_RESERVE, PAGE_NOACCESS)) break;
        if (largest == 0) largest = low;
        free += low;
    }
    std::printf("file %llu MiB mapped whole: %s; free address space %llu MiB, largest free block %llu MiB\n",
                static_cast<unsigned long long>(size.QuadPart >> 20), view ? "yes" : "no",
                static_cast<unsigned long long>(free >> 20), static_cast<unsigned long long>(largest >> 20));
    return view ? 0 : 1;
}
