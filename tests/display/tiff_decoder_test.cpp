/*
 * Writes small TIFFs with libtiff and checks that TiffDecoder shows them as Qt's reader does. A
 * Case goes through Tiff() to become file bytes, which the decoder and Reference() then read
 * separately, and LargestDifference() measures how far apart the two pictures are. Reduced
 * pictures are checked against AreaReducer run over Qt's pixels. The later tests set a decode in
 * bands against one from the top, feed in broken bytes, and stop a decode midway with a RasterPool
 * watching that its raster comes back. It all builds only where VANTREL_HAVE_TIFF is defined.
 */
#include "display/decoders/picture_decoder.h"

#ifdef VANTREL_HAVE_TIFF

#include "display/decoders/area_reducer.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/tiff_decoder.h"

#include "picture_image_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

namespace vantrel {
namespace {

// The tables fill this by position, so a new field belongs at the end. A rowsPerStrip left out
// becomes 0, which selects tiles.
struct Case {
    const char* name;
    int photometric;
    int bits;
    int samples;       // with the alpha sample, where there is one
    int alpha = 0;     // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA, 0 for none
    int rowsPerStrip;  // 0: tiles of 32 x 32
    // Sets the tag only: the samples are written in the same order whatever it says.
    int orientation = ORIENTATION_TOPLEFT;
};

// A TIFF of `width` x `height` whose samples run through the whole range of the bit depth, with
// stripes that make each row and column different; deflate, with the horizontal predictor.
QByteArray Tiff(const Case& c, int width, int height) {
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("picture.tif").toLocal8Bit();
    TIFF* tif = TIFFOpen(path.constData(), "w");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(c.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(c.samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(c.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(c.orientation));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // The predictor tag belongs to the deflate codec, so libtiff accepts it only once the
    // compression is set. Horizontal differencing works on whole-byte samples, hence not for 1 and
    // 4 bits.
    if (c.bits >= 8) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (c.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // Has to follow SAMPLESPERPIXEL, as libtiff checks the number of extra samples against it.
    if (c.alpha) {
        const uint16_t kind = uint16_t(c.alpha);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    const int maxSample = (1 << c.bits) - 1;
    std::vector<uint16_t> red, green, blue;
    if (c.photometric == PHOTOMETRIC_PALETTE) {
        // libtiff reads 2^bits entries from each of the three arrays, so they need that exact
        // length: 16 for 4 bits, where red rises in steps of 65535 / 15 = 4369. In green the %
        // binds before the minus, so k = 8 gives 65535 - 6464 = 59071, still within 16 bits.
        for (int k = 0; k <= maxSample; ++k) {
            red.push_back(uint16_t(k * 65535 / maxSample));
            green.push_back(uint16_t(65535 - k * 9000 % 65536));
            blue.push_back(uint16_t(k * 24000 % 65536));
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const auto sample = [&](int x, int y, int s) {
        // The product term keeps rows from being mere shifts of each other. At 8 bits x = 10, y =
        // 4, s = 1 gives 70 + 52 + 5 + 3 * 2 = 133.
        int v = (x * 7 + y * 13 + s * 5 + (x / 3) * (y / 2)) % (maxSample + 1);
        // At 8 bits this adds 127 and caps at 255: alpha runs from 127 up, and a v of 128 or more
        // is fully opaque.
        if (c.alpha && s == c.samples - 1) v = std::min(maxSample, v + maxSample / 2);  // mostly opaque
        return v;
    };
    const auto packRow = [&](int y, int x0, int count, std::vector<uint8_t>& out) {
        // Rounded up to whole bytes, as TIFF rows start on a byte: 77 one-bit pixels take (77 + 7)
        // / 8 = 10 bytes.
        const size_t bytes = (size_t(count) * c.samples * c.bits + 7) / 8;
        out.assign(bytes, 0);
        for (int x = 0; x < count; ++x)
            for (int s = 0; s < c.samples; ++s) {
                // Tiles at the right and bottom edges reach past the picture and are padded with
                // zeros; at width 77 the third tile covers columns 64 to 95.
                const int v = x0 + x < width && y < height ? sample(x0 + x, y, s) : 0;
                const size_t at = size_t(x) * c.samples + s;
                if (c.bits == 16) {
                    const uint16_t wide = uint16_t(v);
                    std::memcpy(out.data() + at * 2, &wide, 2);
                } else if (c.bits == 8) {
                    out[at] = uint8_t(v);
                } else {
                    const size_t bit = at * size_t(c.bits);
                    // Samples fill a byte from its high bits down: of two 4-bit samples the first
                    // is shifted by 4, the second by 0. The OR relies on the row having been
                    // zeroed above.
                    out[bit / 8] |= uint8_t(v << (8 - c.bits - int(bit % 8)));
                }
            }
    };
    std::vector<uint8_t> row;
    if (c.rowsPerStrip) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(c.rowsPerStrip));
        // Rows go in from the top in order, since a deflate strip can only be written
        // sequentially.
        for (int y = 0; y < height; ++y) {
            packRow(y, 0, width, row);
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
    } else {
        // TIFF requires tile sides that are multiples of 16.
        const int tile = 32;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(tile));
        std::vector<uint8_t> block;
        for (int ty = 0; ty < height; ty += tile)
            for (int tx = 0; tx < width; tx += tile) {
                // Without this the next tile would be appended behind the first, and libtiff would
                // write the first one's samples again.
                block.clear();
                for (int y = ty; y < ty + tile; ++y) {
                    packRow(y, tx, tile, row);
                    block.insert(block.end(), row.begin(), row.end());
                }
                TIFFWriteTile(tif, block.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    }
    // Closing writes out the directory, so the file can be read back only after this. The
    // temporary folder goes when the function returns; the bytes returned do not depend on it.
    TIFFClose(tif);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt's reader as the reference, the stored pixels premultiplied as the decoder draws them.
QImage Reference(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    reader.setAutoTransform(false);
    // A failed read stays a null image through the conversion, which the test of broken files
    // relies on.
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Compares byte by byte, so both images need the same format of 4 bytes a pixel. Differing sizes
// give 256, more than two bytes can differ by, and so fail any tolerance.
int LargestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 4; ++i)
            most = std::max(most, std::abs(int(a.constScanLine(y)[i]) - int(b.constScanLine(y)[i])));
    return most;
}

// None of the strip heights divides the 53 rows used below, so each striped file ends in a short
// strip: 7 rows a strip leaves 4 for the last.
const Case kCases[] = {
    {"1-bit grey", PHOTOMETRIC_MINISBLACK, 1, 1, 0, 5},
    {"4-bit palette", PHOTOMETRIC_PALETTE, 4, 1, 0, 8},
    {"8-bit palette", PHOTOMETRIC_PALETTE, 8, 1, 0, 16},
    {"8-bit grey", PHOTOMETRIC_MINISBLACK, 8, 1, 0, 3},
    {"8-bit RGB", PHOTOMETRIC_RGB, 8, 3, 0, 7},
    {"8-bit RGB in tiles", PHOTOMETRIC_RGB, 8, 3, 0, 0},
    {"8-bit RGBA, unassociated alpha", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_UNASSALPHA, 4},
    {"8-bit RGBA, associated alpha", PHOTOMETRIC_RGB, 8, 4, EXTRASAMPLE_ASSOCALPHA, 4},
    {"16-bit RGB", PHOTOMETRIC_RGB, 16, 3, 0, 6},
    {"8-bit CMYK", PHOTOMETRIC_SEPARATED, 8, 4, 0, 9},
};

// Each kind decodes to Qt's pixels at full size (libtiff and Qt round premultiplied alpha and 16 bits
// on their own, one apart at most), and a reduced draw is the area average of those pixels.
TEST(TiffDecoder, EveryKindDecodesAsQtsReaderAndReducesByAreaAveraging) {
    const TiffDecoder decoder;
    const QSize natural(77, 53), reduced(30, 19);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Tiff(c, natural.width(), natural.height());
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(decoder.ReadSize(bytes), natural);
        const QImage reference = Reference(bytes);
        ASSERT_EQ(reference.size(), natural);
        const QImage image = decoder.Render(bytes, natural, natural);
        ASSERT_EQ(image.size(), natural);
        EXPECT_EQ(image.format(), c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        EXPECT_LE(LargestDifference(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), reference), 1);

        // The expected picture is reduced from Qt's pixels, not the decoder's own. 77 to 30 is
        // about 2.57 columns a pixel, so source pixels are split between neighbours.
        QImage expected(reduced, QImage::Format_ARGB32_Premultiplied);
        std::vector<float> scratch;
        AreaReducer(natural, reduced)
            .Reduce(reference.constBits(), reference.bytesPerLine(), expected.bits(), expected.bytesPerLine(), 0,
                    reduced.height(), scratch);
        const QImage small = decoder.Render(bytes, natural, reduced);
        EXPECT_LE(LargestDifference(small.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected), 1);
    }
}

// A large picture read in bands on several threads is exactly the one read from the top, at full
// size and reduced, with strips that the bands' seams cut through; the stored pixels come as
// stored whatever the orientation tag says.
TEST(TiffDecoder, BandsOnSeveralThreadsMakeExactlyTheReadFromTheTop) {
    const TiffDecoder inBands, fromTop(1);
    const QSize natural(700, 410);
    const QByteArray bytes = Tiff({"RGB", PHOTOMETRIC_RGB, 8, 3, 0, 7}, natural.width(), natural.height());
    const QByteArray turned =
        Tiff({"RGB turned", PHOTOMETRIC_RGB, 8, 3, 0, 7, ORIENTATION_BOTRIGHT}, natural.width(), natural.height());
    // Full size, about a third, and one pixel less each way, where nearly every target pixel
    // straddles source pixels. The comparisons are exact, with no tolerance for rounding at a
    // seam.
    for (const QSize target : {natural, QSize(233, 131), QSize(699, 409)}) {
        SCOPED_TRACE(std::to_string(target.width()));
        const QImage top = fromTop.Render(bytes, natural, target);
        ASSERT_EQ(top.size(), target);
        EXPECT_EQ(inBands.Render(bytes, natural, target), top);
        EXPECT_EQ(inBands.Render(turned, natural, target), top);
    }
}

// A cut or damaged file shows what Qt's reader makes of it; no TIFF at all is no picture.
TEST(TiffDecoder, BrokenFilesShowAsQtsReaderShowsThem) {
    const TiffDecoder decoder;
    const QByteArray good = Tiff({"RGB", PHOTOMETRIC_RGB, 8, 3, 0, 4}, 64, 48);
    // The header stays intact here, while the file cut in half loses its end, where libtiff puts
    // the directory on closing.
    QByteArray damaged = good;
    for (qsizetype i = 200; i < 400 && i < damaged.size(); ++i) damaged[i] = char(i * 7);
    for (const QByteArray& bytes : {good.left(good.size() / 2), damaged}) {
        const QImage viaQt = Reference(bytes);
        const QImage image = decoder.Render(bytes, QSize(64, 48), QSize(64, 48));
        EXPECT_EQ(image.isNull(), viaQt.isNull());
        if (!image.isNull() && !viaQt.isNull()) {
            EXPECT_LE(LargestDifference(image.convertToFormat(viaQt.format()), viaQt), 1);
        }
    }
    // The length is given because the literal holds a zero byte. The signature is a valid one, but
    // the directory offset, read from "garb", points far past the 11 bytes.
    EXPECT_FALSE(decoder.ReadSize(QByteArray("II*\0garbage", 11)).isValid());
    EXPECT_TRUE(decoder.Render(QByteArray("not a picture"), QSize(10, 10), QSize(10, 10)).isNull());
}

// A decode in bands asked to stop gives up within a row of each band's thread: it gives nothing,
// tries no other reader and hands its raster back.
TEST(TiffDecoder, AStopEndsEveryBandWithinARow) {
    const QSize natural(700, 410);
    const QByteArray bytes = Tiff({"RGB", PHOTOMETRIC_RGB, 8, 3, 0, 7}, natural.width(), natural.height());
    for (const QSize target : {natural, QSize(233, 131)}) {
        SCOPED_TRACE(std::to_string(target.width()));
        TiffDecoder decoder;
        RasterPool pool;
        // A stop at 0 lets the decode run to its end; its step count then places the stops below
        // at the first step, halfway and just before the last.
        const test::StoppedRun whole = test::RunStoppedAt(decoder, decoder.stepHook, bytes, target, pool, 0);
        ASSERT_EQ(whole.image.size(), target);
        // A copy, because the pool refuses a raster that is still shared and whole.image is needed
        // again at the end. From here the pool holds one raster, so a count of 1 after a stop
        // means it was returned.
        pool.Recycle(whole.image.copy());
        for (const int stopAt : {1, whole.steps / 2, whole.steps - 1}) {
            SCOPED_TRACE(stopAt);
            const test::StoppedRun stopped = test::RunStoppedAt(decoder, decoder.stepHook, bytes, target, pool, stopAt);
            EXPECT_TRUE(stopped.image.isNull());
            const int threads = KeptThreads::PerDecode();
            EXPECT_LE(stopped.afterStop, threads - 1) << "a row begun after the stop, on one thread";
            // With 4 threads, at most 3 rows may begin after the stop and at most 6 steps come on
            // top of stopAt; with one thread the decode ends at stopAt exactly.
            EXPECT_LE(stopped.steps, stopAt + 2 * (threads - 1))
                << "each other thread: one step under way, one begun after";
            EXPECT_EQ(pool.Count(), 1) << "the raster taken is given back";
        }
        // The same decoder must still give the whole picture after the stopped runs.
        EXPECT_EQ(decoder.Render(bytes, natural, target), whole.image);
    }
}

TEST(TiffDecoder, IsTheDecoderForTiff) {
    EXPECT_NE(dynamic_cast<const TiffDecoder*>(PictureDecoder::ForFormat(PictureFormat::Tiff)), nullptr);
}

}  // namespace
}  // namespace vantrel

#endif  // VANTREL_HAVE_TIFF
