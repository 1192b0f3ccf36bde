#pragma once
// The ways crc32Update can compute the CRC, each continuing a finished CRC
// exactly like it and giving the same results. Exposed for the tests and the
// benchmark; everything else calls crc32Update, which picks the fastest once.
#include <cstddef>
#include <cstdint>

// The generator polynomial without its x^32 term.
constexpr uint32_t kCrc32Polynomial = 0x04C11DB7;

// The one byte table, built by the compiler: entry b is the register after
// byte b is shifted through it. The sliced path's first table; the reference
// path and Crc32::tableEntry read it too.
const uint32_t* crc32ByteTable();

// One table lookup per byte: the reference the others are checked against.
uint32_t crc32UpdateByTable(uint32_t crc, const uint8_t* bytes, size_t size);

// Sixteen bytes per step through sixteen tables; plain C++, any processor.
uint32_t crc32UpdateSliced(uint32_t crc, const uint8_t* bytes, size_t size);

// Folds 16-byte blocks with carry-less multiplication (x86 PCLMULQDQ with
// SSSE3 and SSE4.1). Call it only when crc32FoldingAvailable(). In a build
// for another processor family it is the sliced path.
uint32_t crc32UpdateFolded(uint32_t crc, const uint8_t* bytes, size_t size);

// The folded path with two blocks in each 256-bit register (VPCLMULQDQ and
// AVX2), half the multiply instructions per byte. Call it only when
// crc32WideFoldingAvailable(). Below 128 bytes it is the folded path.
uint32_t crc32UpdateFoldedWide(uint32_t crc, const uint8_t* bytes, size_t size);

// Whether this processor has the instructions of each folded path (cpuid, and
// for the wide one whether the system saves 256-bit registers).
bool crc32FoldingAvailable();
bool crc32WideFoldingAvailable();

enum class Crc32Path { table, sliced, folded, foldedWide };

// The path crc32Update and Crc32::compute use on this processor.
Crc32Path crc32ActivePath();
const char* crc32PathName(Crc32Path path);
