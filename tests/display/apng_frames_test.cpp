/*
 * Builds small animated PNGs in memory, chunk by chunk, and checks how ApngFrames composes, times,
 * rewinds and rejects them and how CAnimationPlayer plays them from disk. Pictures are written as
 * rows of letters, turned into compressed data by Qt's PNG writer, and wrapped into control and
 * data chunks that Written joins into one file. The tests edit the chunk list before that last
 * step, so they depend on its order and on the byte offsets within each control chunk. Composed
 * canvases are turned back into letters for comparison.
 */
#include "display/decoders/apng_frames.h"
#include "display/animation_player.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Big-endian, as PNG stores its numbers: the cast keeps the low byte of each shift, so 10 gives 00
// 00 00 0A. Control takes the last two bytes of this for its 16-bit fields.
QByteArray U32(quint32 v) {
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>(v >> shift));
    return out;
}

// A picture drawn from rows of letters: R, G, B opaque, '.' transparent.
QImage Drawn(const std::vector<const char*>& rows) {
    // The first row sets the width, so there must be at least one row and none may be shorter than
    // it.
    QImage image(static_cast<int>(strlen(rows[0])), static_cast<int>(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][x];
            image.setPixel(x, y, c == 'R' ? 0xffff0000 : c == 'G' ? 0xff00ff00 : c == 'B' ? 0xff0000ff : 0);
        }
    }
    return image;
}

std::vector<std::string> Letters(const QImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Any fully transparent pixel is '.', whatever colour lies under it. A
            // half-transparent or mixed colour becomes '?', which no expected canvas contains, so
            // a wrong blend fails the comparison.
            row += qAlpha(p) == 0 ? '.' : p == 0xffff0000 ? 'R' : p == 0xff00ff00 ? 'G' : p == 0xff0000ff ? 'B' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

// The header and image data Qt writes for `image`, as chunks.
std::vector<Chunk> PngChunks(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::vector<Chunk> chunks;
    // Skips the 8-byte signature. Each chunk takes 12 bytes besides its data: length, type and
    // checksum. IHDR with its 13 data bytes thus moves pos from 8 to 33. The checksum is not kept.
    for (qsizetype pos = 8; pos + 12 <= png.size();) {
        // Each byte goes through quint8 first, since a signed char above 127 would sign-extend and
        // spoil the higher bits.
        const auto length =
            static_cast<qsizetype>((quint32(quint8(png[pos])) << 24) | (quint32(quint8(png[pos + 1])) << 16) |
                                   (quint32(quint8(png[pos + 2])) << 8) | quint32(quint8(png[pos + 3])));
        chunks.push_back({png.mid(pos + 4, 4), png.mid(pos + 8, length)});
        pos += length + 12;
    }
    return chunks;
}

QByteArray ImageData(const QImage& image) {
    QByteArray data;
    // A PNG may split its compressed stream over several IDAT chunks; joined in order they are one
    // stream again, which fits a single IDAT or fdAT.
    for (const Chunk& c : PngChunks(image))
        if (c.type == "IDAT") data += c.data;
    return data;
}

struct FrameSpec {
    QImage image;
    int x, y;
    quint16 num, den;
    char dispose, blend;
};

// Byte offsets that the tests below patch: sequence 0, width 4, height 8, x 12, y 16, delay
// numerator 20, denominator 22, dispose 24, blend 25.
QByteArray Control(quint32 sequence, const FrameSpec& f) {
    return U32(sequence) + U32(quint32(f.image.width())) + U32(quint32(f.image.height())) + U32(quint32(f.x)) +
           U32(quint32(f.y)) + U32(f.num).right(2) + U32(f.den).right(2) + QByteArray(1, f.dispose) +
           QByteArray(1, f.blend);
}

// The chunks of an animated PNG on a canvas of `canvas`, the first frame in IDAT.
std::vector<Chunk> ApngChunks(QSize canvas, const std::vector<FrameSpec>& frames) {
    std::vector<Chunk> chunks;
    // Only the header of this picture is used, so its unset pixels do not matter. Its format must
    // match that of the frames, whose data is read under this one header; Drawn makes ARGB32 too.
    for (const Chunk& c : PngChunks(QImage(canvas, QImage::Format_ARGB32)))
        if (c.type == "IHDR") chunks.push_back(c);
    chunks.push_back({"acTL", U32(quint32(frames.size())) + U32(0)});
    // Control and fdAT chunks share one count, while IDAT carries no number. Three frames use 0
    // for the first, 1 and 2 for the second, 3 and 4 for the third.
    quint32 sequence = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        chunks.push_back({"fcTL", Control(sequence++, frames[i])});
        if (i == 0) {
            chunks.push_back({"IDAT", ImageData(frames[i].image)});
        } else {
            chunks.push_back({"fdAT", U32(sequence++) + ImageData(frames[i].image)});
        }
    }
    chunks.push_back({"IEND", {}});
    return chunks;
}

QByteArray Written(const std::vector<Chunk>& chunks) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk& c : chunks) ApngFrames::AppendChunk(out, c.type.constData(), c.data);
    return out;
}

// Red all over; then a blue square at (1,1) over it, its corner transparent, given back afterwards;
// then green at (2,2) replacing what is there (its transparent corner too), cleared afterwards.
std::vector<FrameSpec> ThreeFrames() {
    return {{Drawn({"RRRR", "RRRR", "RRRR", "RRRR"}), 0, 0, 10, 100, 0, 0},
            {Drawn({".B", "BB"}), 1, 1, 0, 0, 2, 1},
            {Drawn({"GG", "G."}), 2, 2, 1, 0, 1, 0}};
}

// In the second canvas (1,1) stays red under the transparent corner. In the third the blue is gone
// again, and (3,3) is transparent because that frame replaces pixels instead of blending.
const std::vector<std::vector<std::string>> ExpectedCanvases{
    {"RRRR", "RRRR", "RRRR", "RRRR"}, {"RRRR", "RRBR", "RBBR", "RRRR"}, {"RRRR", "RRRR", "RRGG", "RRG."}};

TEST(ApngFrames, ComposesEachFrameWithItsOffsetBlendAndDispose) {
    ApngFrames apng;
    ASSERT_TRUE(apng.Open(Written(ApngChunks({4, 4}, ThreeFrames()))));
    EXPECT_EQ(apng.FrameCount(), 3);
    // Delays: 10/100 s; 0 (a den of 0 reads as 100); 1/100 s.
    const int delays[] = {100, 0, 10};
    // The second round checks that Rewind brings back the same canvases and delays. Reading past
    // the last frame must fail, not wrap round by itself.
    for (int loop = 0; loop < 2; ++loop) {
        for (int i = 0; i < 3; ++i) {
            QImage image;
            // No frame has this delay, so a ReadNext that leaves it unset is noticed even where 0
            // is expected.
            int delay = -1;
            ASSERT_TRUE(apng.ReadNext(image, delay)) << "loop " << loop << " frame " << i;
            EXPECT_EQ(Letters(image), ExpectedCanvases[std::size_t(i)]) << "loop " << loop << " frame " << i;
            EXPECT_EQ(delay, delays[i]);
        }
        QImage image;
        int delay = 0;
        EXPECT_FALSE(apng.ReadNext(image, delay));
        apng.Rewind();
    }
}

TEST(ApngFrames, TheDefaultImageOutsideTheAnimationIsNoFrame) {
    std::vector<Chunk> chunks = ApngChunks({4, 4}, ThreeFrames());
    // IDAT of a still picture before the first control chunk: the frames are all in fdAT.
    std::vector<Chunk> reordered{chunks[0], chunks[1], {"IDAT", ImageData(Drawn({"BBBB", "BBBB", "BBBB", "BBBB"}))}};
    quint32 sequence = 0;
    for (std::size_t i = 2; i + 1 < chunks.size(); ++i) {
        Chunk c = chunks[i];
        // The four zero bytes make room for the sequence number that the next line writes over
        // them; without them it would destroy compressed data.
        if (c.type == "IDAT") c = {"fdAT", c.data.prepend(QByteArray(4, '\0'))};
        // Everything is renumbered, because the first frame's data now takes a number too: the six
        // chunks run from 0 to 5.
        c.data.replace(0, 4, U32(sequence++));
        reordered.push_back(c);
    }
    reordered.push_back(chunks.back());
    ApngFrames apng;
    ASSERT_TRUE(apng.Open(Written(reordered)));
    QImage image;
    int delay = 0;
    ASSERT_TRUE(apng.ReadNext(image, delay));
    EXPECT_EQ(Letters(image), ExpectedCanvases[0]);
}

TEST(ApngFrames, BrokenFilesOpenNothing) {
    using Change = std::function<void(std::vector<Chunk>&)>;
    // Chunk indexes used here: 0 IHDR, 1 acTL, 2 and 3 the first frame's fcTL and IDAT, 4 and 5
    // the second's fcTL and fdAT, 6 and 7 the third's, 8 IEND. For example, x = 3 with a frame 2
    // wide reaches 5 on a canvas of 4.
    const struct {
        const char* what;
        Change change;
        bool corruptLastChecksum = false;
    } cases[] = {
        {"frame outside the canvas", [](auto& c) { c[4].data.replace(12, 4, U32(3)); }},
        {"sequence out of order", [](auto& c) { c[5].data.replace(0, 4, U32(7)); }},
        {"more frames declared than present", [](auto& c) { c[1].data.replace(0, 4, U32(4)); }},
        {"frame count above the cap", [](auto& c) { c[1].data.replace(0, 4, U32(ApngFrames::MaxFrames + 1)); }},
        {"zero-sized frame", [](auto& c) { c[4].data.replace(4, 4, U32(0)); }},
        {"first frame smaller than the canvas", [](auto& c) { c[2].data.replace(4, 4, U32(2)); }},
        {"unknown dispose", [](auto& c) { c[4].data[24] = 3; }},
        {"animation chunk after the image data", [](auto& c) { std::swap(c[1], c[3]); }},
        {"canvas beyond the render bounds", [](auto& c) { c[0].data.replace(0, 4, U32(1u << 20)); }},
        {"cut short", [](auto& c) { c.resize(c.size() - 2); }},
        {"bad checksum", [](auto&) {}, true},
    };
    for (const auto& test : cases) {
        // Built afresh for each row, so that one change never carries over into the next.
        std::vector<Chunk> chunks = ApngChunks({4, 4}, ThreeFrames());
        test.change(chunks);
        QByteArray bytes = Written(chunks);
        // The file ends with the checksum of IEND. It has to be damaged in the finished bytes, as
        // Chunk holds no checksum to change.
        if (test.corruptLastChecksum) bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
        ApngFrames apng;
        EXPECT_FALSE(apng.Open(bytes)) << test.what;
        EXPECT_EQ(apng.FrameCount(), 0) << test.what;
    }
    // And the intact file opens, so each row fails by its change alone.
    ApngFrames apng;
    EXPECT_TRUE(apng.Open(Written(ApngChunks({4, 4}, ThreeFrames()))));
}

// The parameter is the last argument of Start: true expects all three frames to be held, false
// only one.
class ApngPlaying : public testing::TestWithParam<bool> {};

TEST_P(ApngPlaying, PlaysTheFramesAndLoopsInEitherMemoryMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("moving.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Written(ApngChunks({4, 4}, ThreeFrames())));
    // Closing flushes the written bytes, so the player finds the whole file.
    file.close();

    int repaints = 0;
    CAnimationPlayer player([&] { ++repaints; });
    // Set before Start; the loop below moves the player on with Advance and counts exactly those
    // repaints.
    player.timed = false;
    ASSERT_TRUE(player.Start(5, path, GetParam()));
    EXPECT_EQ(player.Index(), 5);
    // 0 and 10 ms are below the shortest delay, and play as the default, as GIF delays do.
    const int delays[] = {100, CAnimationPlayer::DefaultDelayMs, CAnimationPlayer::DefaultDelayMs};
    // Seven steps show frames 0 1 2 0 1 2 0. The end is passed after steps 2 and 5, hence two
    // loops, and each Advance repaints once, hence seven.
    for (int step = 0; step < 7; ++step) {
        const int i = step % 3;
        EXPECT_EQ(player.FrameNumber(), i);
        EXPECT_EQ(Letters(player.Frame()), ExpectedCanvases[std::size_t(i)]) << "step " << step;
        EXPECT_EQ(player.DelayMs(), delays[i]);
        player.Advance();
    }
    EXPECT_EQ(player.LoopsShown(), 2);
    EXPECT_EQ(repaints, 7);
    EXPECT_EQ(player.FramesHeld(), GetParam() ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(KeepingFrames, ApngPlaying, testing::Bool());

TEST(ApngPlaying, ABrokenOneOrAStillPngDoesNotPlay) {
    QTemporaryDir dir;
    // Only the second frame's control chunk is changed; the header and IDAT stay whole, so an
    // ordinary PNG reader can still show the picture.
    std::vector<Chunk> broken = ApngChunks({4, 4}, ThreeFrames());
    broken[4].data.replace(16, 4, U32(3));  // the second frame hangs over the bottom edge
    // Qt writes no animation chunks for this one, so the player must turn down a valid file as
    // well as a broken one.
    std::vector<Chunk> still = PngChunks(Drawn({"RG", "BR"}));
    for (const auto& [name, chunks] : {std::pair{"broken.png", broken}, std::pair{"still.png", still}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Written(chunks));
        file.close();
        CAnimationPlayer player(nullptr);
        player.timed = false;
        EXPECT_FALSE(player.Start(0, path, true)) << name;
        EXPECT_FALSE(player.Playing()) << name;
        // The picture itself still reads: its first frame shows.
        EXPECT_FALSE(QImage(path).isNull()) << name;
    }
}

}  // namespace
}  // namespace vantrel
