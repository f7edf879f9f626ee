// Completing cut-off bitmaps: only what the header really promises, never past a picture's worth.
#include "display/decoders/bmp_completion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace vantrel {
namespace {

// Appends the lowest byte first, as bitmap headers store numbers: 54 in four bytes becomes 36 00
// 00 00 in hex.
void Put(QByteArray& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// The 54 header bytes of a 24-bit bitmap, then `pixelBytes` bytes of rows.
QByteArray Bmp(std::uint32_t pixelsAt, std::int32_t width, std::int32_t height, std::uint32_t compression,
               int pixelBytes) {
    QByteArray out("BM");
    // States the bytes really present, so a cut shows only when the length is compared with what
    // width and height call for.
    Put(out, 54 + std::uint32_t(pixelBytes), 4);
    Put(out, 0, 4);
    Put(out, pixelsAt, 4);
    Put(out, 40, 4);
    Put(out, std::uint32_t(width), 4);
    // A negative height marks rows stored from the top down; the cast keeps its bit pattern.
    Put(out, std::uint32_t(height), 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, compression, 4);
    for (int i = 0; i < 5; ++i) Put(out, 0, 4);
    // The filler is not zero, so the rows supplied differ from the zeros that completion adds.
    return out + QByteArray(pixelBytes, '\x7f');
}

TEST(CutBitmap, CompletedToThePromisedSizeOnlyWhenThatIsSound) {
    const struct {
        const char* what;
        QByteArray bytes;
        // Equal to the input's length where nothing may be added.
        qsizetype completedSize;
    } cases[] = {
        // 5 x 3 at 24 bits: rows of 16 bytes, 48 in all.
        {"cut rows", Bmp(54, 5, 3, 0, 20), 54 + 48},
        {"top-down rows", Bmp(54, 5, -3, 0, 20), 54 + 48},
        {"whole file", Bmp(54, 5, 3, 0, 48), 54 + 48},
        {"rows promised past 4 GB of offset", Bmp(0xFFFFFFCDu, 5, 3, 0, 0), 54},
        {"offset inside the header", Bmp(20, 5, 3, 0, 10), 54 + 10},
        {"run-length rows", Bmp(54, 5, 3, 1, 10), 54 + 10},
        {"more rows than a picture may hold", Bmp(54, 30000, 30000, 0, 10), 54 + 10},
        {"no rows", Bmp(54, 0, 3, 0, 10), 54 + 10},
    };
    for (const auto& c : cases) {
        const QByteArray completed = CompleteCutBmp(c.bytes);
        EXPECT_EQ(completed.size(), c.completedSize) << c.what;
        EXPECT_TRUE(completed.startsWith(c.bytes)) << c.what;
        // The added tail must be all zeros: for "cut rows" 74 bytes become 102, with 28 zeros.
        EXPECT_EQ(completed.mid(c.bytes.size()).count('\0'), completed.size() - c.bytes.size()) << c.what;
    }
}

}  // namespace
}  // namespace vantrel
