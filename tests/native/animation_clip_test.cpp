// The progress animation as the animation control reads it: one silent video
// stream, RLE8 frames that each decode to a whole picture, and the buffer
// sizes the control and the platform's RLE decoder rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "package/image_bytes.h"

namespace {

// The committed clip, found under the source tree, is what the first test reads and what the
// second compares the generator's output with.
const std::string kClipPath = std::string(ORVANE_SOURCE_DIR) + "/resources/progress.avi";
// Every header field, the decoded picture size and the number of frame chunks are checked against
// these; decodeRle8 also sizes its picture from kWidth and kHeight.
constexpr uint32_t kWidth = 260, kHeight = 40, kFrames = 17;

// A file that cannot be opened gives an empty vector, because the stream iterator then yields
// nothing; both tests assert on that emptiness.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Packs the four characters low byte first, so the value equals a u32 read at a chunk tag; "RIFF"
// puts 'R' in the low byte. Going through uint8_t keeps characters above 127 from sign-extending.
uint32_t fourcc(const char* s) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

struct Chunk {
    // listType is set only for LIST and RIFF chunks, from the first four data bytes. data is the
    // tag's offset plus 8, past the id and size.
    uint32_t id = 0, listType = 0, data = 0, size = 0;  // data: offset of the chunk's data
};

// The chunks between `begin` and `end`, each checked to lie inside them.
bool readChunks(const ImageBytes& bytes, uint32_t begin, uint32_t end, std::vector<Chunk>& out) {
    uint32_t at = begin;
    while (at < end) {
        Chunk chunk;
        // A header that ImageBytes cannot supply fails the whole walk instead of ending it early.
        if (!bytes.u32(at, chunk.id) || !bytes.u32(at + 4, chunk.size)) return false;
        chunk.data = at + 8;
        // A chunk whose declared size needs more room than is left before `end` fails the walk.
        if (chunk.size > end - chunk.data) return false;
        if (chunk.id == fourcc("LIST") || chunk.id == fourcc("RIFF")) {
            if (chunk.size < 4 || !bytes.u32(chunk.data, chunk.listType)) return false;
        }
        out.push_back(chunk);
        // Chunks are padded to an even length. A 5-byte chunk whose data starts at 100 puts the
        // next tag at 106.
        at = chunk.data + chunk.size + (chunk.size & 1);
    }
    // The walk succeeds only when the last chunk, with its pad byte, ends exactly at `end`. An odd
    // final chunk with no pad byte overshoots and fails.
    return at == end;
}

// Returns the first chunk with that id, and with that list type when one is given. A null listType
// matches any.
const Chunk* find(const std::vector<Chunk>& chunks, const char* id, const char* listType = nullptr) {
    for (const Chunk& c : chunks)
        if (c.id == fourcc(id) && (!listType || c.listType == fourcc(listType))) return &c;
    return nullptr;
}

// Decodes one bottom-up RLE8 frame; false on any run that leaves the picture
// or a frame that does not end with the end-of-bitmap code.
bool decodeRle8(const uint8_t* data, uint32_t size, std::vector<uint8_t>& pixels, uint32_t colours) {
    // 0xFF marks pixels no code has written. Each written index is below `colours`, 16 for this
    // clip, so counting 0xFF afterwards finds gaps.
    pixels.assign(kWidth * kHeight, 0xFF);
    uint32_t x = 0, y = 0, at = 0;
    // Codes come in byte pairs. Running out of pairs before the end-of-bitmap code falls through
    // to the final false.
    while (at + 2 <= size) {
        uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count) {
            // An encoded run of `count` copies of `value` must stay on an existing row and inside
            // its width.
            if (y >= kHeight || x + count > kWidth || value >= colours) return false;
            for (uint8_t i = 0; i < count; ++i) pixels[y * kWidth + x++] = value;
        } else if (value == 0) {
            ++y, x = 0;
        } else if (value == 1) {
            // End of bitmap is accepted only as the last pair and on the last row, so all 40 rows
            // were reached (y is 39).
            return at == size && y == kHeight - 1;
        } else if (value == 2) {
            return false;  // deltas would leave pixels of an earlier frame
        } else {
            // Absolute mode: `value` literal indices follow, padded to an even count, so a run of
            // 3 advances `at` by 4.
            if (at + value > size || y >= kHeight || x + value > kWidth) return false;
            for (uint8_t i = 0; i < value; ++i) {
                if (data[at + i] >= colours) return false;
                pixels[y * kWidth + x++] = data[at + i];
            }
            at += value + (value & 1);
        }
    }
    return false;
}

}  // namespace

TEST(AnimationClip, IsASilentRle8ClipThatEveryFrameFills) {
    std::vector<uint8_t> file = readFile(kClipPath);
    ASSERT_FALSE(file.empty()) << kClipPath;
    ImageBytes bytes(file.data(), static_cast<uint32_t>(file.size()));

    std::vector<Chunk> top;
    // The file must be exactly one RIFF chunk, with nothing after it.
    ASSERT_TRUE(readChunks(bytes, 0, bytes.size(), top));
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(top[0].id, fourcc("RIFF"));
    ASSERT_EQ(top[0].listType, fourcc("AVI "));

    std::vector<Chunk> riff, hdrl, strl, movi;
    // The + 4 skips the list type at the start of the data. The same holds for each list read
    // below.
    ASSERT_TRUE(readChunks(bytes, top[0].data + 4, top[0].data + top[0].size, riff));
    const Chunk* hdrlList = find(riff, "LIST", "hdrl");
    const Chunk* moviList = find(riff, "LIST", "movi");
    const Chunk* idx1 = find(riff, "idx1");
    ASSERT_TRUE(hdrlList && moviList && idx1);
    ASSERT_TRUE(readChunks(bytes, hdrlList->data + 4, hdrlList->data + hdrlList->size, hdrl));
    const Chunk* avih = find(hdrl, "avih");
    ASSERT_TRUE(avih);
    ASSERT_EQ(avih->size, 56u);
    int streams = 0;
    for (const Chunk& c : hdrl) streams += c.id == fourcc("LIST") && c.listType == fourcc("strl");
    EXPECT_EQ(streams, 1) << "one video stream and no sound";
    const Chunk* strlList = find(hdrl, "LIST", "strl");
    ASSERT_TRUE(strlList);
    ASSERT_TRUE(readChunks(bytes, strlList->data + 4, strlList->data + strlList->size, strl));
    const Chunk* strh = find(strl, "strh");
    const Chunk* strf = find(strl, "strf");
    ASSERT_TRUE(strh && strf);

    // These offsets are fields of the standard AVI main header. The reads are unchecked, which is
    // why avih was asserted to be 56 bytes.
    uint32_t usPerFrame, totalFrames, streamCount, width, height, mainBuffer;
    bytes.u32(avih->data, usPerFrame);
    bytes.u32(avih->data + 16, totalFrames);
    bytes.u32(avih->data + 24, streamCount);
    bytes.u32(avih->data + 28, mainBuffer);
    bytes.u32(avih->data + 32, width);
    bytes.u32(avih->data + 36, height);
    // 100000 microseconds per frame is 10 frames a second, the same rate the stream header gives
    // as rate / scale.
    EXPECT_EQ(usPerFrame, 100000u);
    EXPECT_EQ(totalFrames, kFrames);
    EXPECT_EQ(streamCount, 1u);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);

    uint32_t streamType, streamBuffer, scale, rate, length;
    // Stream header offsets: the type tag at 0, scale at 20, rate at 24, length at 32 and the
    // suggested buffer size at 36.
    bytes.u32(strh->data, streamType);
    bytes.u32(strh->data + 20, scale);
    bytes.u32(strh->data + 24, rate);
    bytes.u32(strh->data + 32, length);
    bytes.u32(strh->data + 36, streamBuffer);
    EXPECT_EQ(streamType, fourcc("vids"));
    EXPECT_EQ(rate / scale, 10u);
    EXPECT_EQ(length, kFrames);

    uint32_t headerSize, bmpWidth, bmpHeight, compression, sizeImage, colours;
    uint16_t planes, bitCount;
    ASSERT_GE(strf->size, 40u);
    // The stream format is a bitmap info header: size, width, height, planes, bit count,
    // compression, image size, and the colours used at 32.
    bytes.u32(strf->data, headerSize);
    bytes.u32(strf->data + 4, bmpWidth);
    bytes.u32(strf->data + 8, bmpHeight);
    bytes.u16(strf->data + 12, planes);
    bytes.u16(strf->data + 14, bitCount);
    bytes.u32(strf->data + 16, compression);
    bytes.u32(strf->data + 20, sizeImage);
    bytes.u32(strf->data + 32, colours);
    EXPECT_EQ(headerSize, 40u);
    EXPECT_EQ(bmpWidth, kWidth);
    EXPECT_EQ(bmpHeight, kHeight);
    EXPECT_EQ(planes, 1u);
    EXPECT_EQ(bitCount, 8u);
    EXPECT_EQ(compression, 1u) << "BI_RLE8";
    EXPECT_EQ(colours, 16u);
    // Four bytes per palette colour: 40 + 4 × 16 = 104.
    EXPECT_EQ(strf->size, 40u + 4 * colours) << "the palette follows the header";

    // The movi list must hold one chunk per frame and nothing else. idx1 holds one 16-byte entry
    // per frame.
    ASSERT_TRUE(readChunks(bytes, moviList->data + 4, moviList->data + moviList->size, movi));
    ASSERT_EQ(movi.size(), kFrames);
    ASSERT_EQ(idx1->size, 16u * kFrames);
    uint32_t largest = 0;
    std::set<std::vector<uint8_t>> pictures;
    for (uint32_t i = 0; i < kFrames; ++i) {
        const Chunk& frame = movi[i];
        EXPECT_EQ(frame.id, fourcc("00dc"));
        largest = std::max(largest, frame.size);
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(decodeRle8(bytes.at(frame.data), frame.size, pixels, colours)) << "frame " << i;
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF), 0) << "frame " << i << " leaves pixels unset";
        pictures.insert(pixels);

        uint32_t id, flags, offset, size;
        bytes.u32(idx1->data + 16 * i, id);
        bytes.u32(idx1->data + 16 * i + 4, flags);
        bytes.u32(idx1->data + 16 * i + 8, offset);
        bytes.u32(idx1->data + 16 * i + 12, size);
        EXPECT_EQ(id, fourcc("00dc"));
        // moviList->data points at the "movi" type tag and frame.data - 8 at the frame's own tag.
        // The index offset is the distance between them.
        EXPECT_EQ(offset, frame.data - 8 - moviList->data) << "index offsets count from the movi tag";
        EXPECT_EQ(size, frame.size);
    }
    EXPECT_EQ(pictures.size(), kFrames) << "every frame shows a different picture";
    // The RLE decoder reads no further than biSizeImage and draws nothing at 0.
    EXPECT_GE(sizeImage, largest);
    // Both suggested buffer sizes must also hold the largest frame.
    EXPECT_GE(streamBuffer, largest);
    EXPECT_GE(mainBuffer, largest);
}

TEST(AnimationClip, GeneratorReproducesTheCommittedClip) {
    std::string generated = ::testing::TempDir() + "progress_regenerated.avi";
    // The paths are single-quoted for the shell. A nonzero exit from the generator fails the test
    // before any comparison.
    std::string command = "python3 '" + std::string(ORVANE_SOURCE_DIR) + "/tools/avigen/avigen.py' '" + generated + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> fresh = readFile(generated);
    // The regenerated file is removed before comparing, so a mismatch leaves no temporary file
    // behind.
    std::remove(generated.c_str());
    std::vector<uint8_t> committed = readFile(kClipPath);
    ASSERT_FALSE(committed.empty());
    // The committed clip must match the freshly generated one byte for byte.
    EXPECT_TRUE(fresh == committed) << "run tools/avigen/avigen.py resources/progress.avi";
}
