#include "display/decoders/png_decoder.h"

#ifdef VANTREL_HAVE_PNG

#include "display/decoders/area_reducer.h"
#include "display/decoders/picture_decoder.h"
#include "display/decoders/png_rows.h"
#include "display/decoders/raster_pool.h"

#include "picture_image_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace vantrel {
namespace {

struct Case {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool trns;                      // a tRNS chunk: palette alphas, or one transparent grey/colour value
    int filters = PNG_ALL_FILTERS;  // the row filters the writer may choose from
    size_t idatBytes = 8192;        // the most pixel data one IDAT chunk holds
};

void Append(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// A PNG of `width` x `height` whose samples run through the whole range of the bit depth, with
// stripes that make each row and column different.
QByteArray Png(const Case& c, int width, int height) {
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, Append, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, c.filters);
    png_set_compression_buffer_size(png, c.idatBytes);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), c.bitDepth, c.colourType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int maxSample = (1 << c.bitDepth) - 1;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int k = 0; k <= maxSample; ++k) {
            palette.push_back({png_byte(k * 255 / maxSample), png_byte(255 - k * 40), png_byte(k * 97)});
            alphas.push_back(png_byte(k == 0 ? 0 : 255 - k * 11));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (c.trns) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    } else if (c.trns) {
        png_color_16 value{};
        value.gray = value.red = value.green = value.blue = png_uint_16(maxSample / 3);
        png_set_tRNS(png, info, nullptr, 0, &value);
    }
    png_write_info(png, info);
    if (c.bitDepth == 16) png_set_swap(png);  // the rows below are in host order
    const int channels = png_get_channels(png, info);
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        std::vector<png_byte>& row = rows[size_t(y)];
        row.assign(png_get_rowbytes(png, info), 0);
        for (int x = 0; x < width; ++x)
            for (int ch = 0; ch < channels; ++ch) {
                const int sample = (x * 7 + y * 13 + ch * 5 + (x / 3) * (y / 2)) % (maxSample + 1);
                const size_t at = size_t(x * channels + ch);
                if (c.bitDepth == 16) {
                    const quint16 wide = quint16(sample);
                    std::memcpy(row.data() + at * 2, &wide, 2);
                } else if (c.bitDepth == 8) {
                    row[at] = png_byte(sample);
                } else {
                    const int perByte = 8 / c.bitDepth;
                    const int shift = 8 - c.bitDepth * (1 + int(at) % perByte);
                    row[at / size_t(perByte)] |= png_byte(sample << shift);
                }
            }
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// Qt's reader as the reference, premultiplied as the decoder draws and the rows come.
QImage Reference(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The largest difference of any byte lane between two rasters of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) most = std::max(most, std::abs(int(p[i]) - int(q[i])));
    }
    return most;
}

const Case kCases[] = {
    {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {"palette 2-bit with alpha", PNG_COLOR_TYPE_PALETTE, 2, false, true},
    {"palette 4-bit interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, false},
    {"palette 8-bit with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"grey 4-bit interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false},
    {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, false, false},
    {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, false, false},
    {"grey 8-bit with a transparent value", PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    {"grey and alpha 16-bit interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
    {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, false, false},
    {"RGB 8-bit interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
    {"RGB 8-bit with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false, false},
    {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
};

// Every colour type and bit depth decodes to Qt's pixels at full size (16-bit samples may round
// one apart), and opaque files come out opaque.
TEST(PngDecoder, EveryColourTypeAndDepthDecodesAsQtsReader) {
    const PngDecoder decoder;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Png(c, 37, 29);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(decoder.ReadSize(bytes), QSize(37, 29));
        const QImage image = decoder.Render(bytes, QSize(37, 29), QSize(37, 29));
        ASSERT_EQ(image.size(), QSize(37, 29));
        const bool transparent = c.trns || (c.colourType & PNG_COLOR_MASK_ALPHA);
        EXPECT_EQ(image.format(), transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const QImage reference = Reference(bytes);
        EXPECT_LE(LargestDifference(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), reference),
                  c.bitDepth == 16 ? 1 : 0);
    }
}

// A reduced draw is the area average of the full picture, whichever window of rows it was made
// through: sizes that make bands share source rows, and an interlaced file reduced whole.
TEST(PngDecoder, ReducedDrawIsTheAreaAverageOfTheFullPicture) {
    const PngDecoder decoder;
    const struct {
        Case c;
        QSize natural, target;
    } draws[] = {
        {{"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, {301, 203}, {97, 61}},
        {{"RGB, a little smaller", PNG_COLOR_TYPE_RGB, 8, false, false}, {301, 203}, {290, 199}},
        {{"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, {160, 90}, {33, 17}},
        {{"palette interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true}, {120, 80}, {50, 31}},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(d.c.name);
        const QByteArray bytes = Png(d.c, d.natural.width(), d.natural.height());
        const QImage image = decoder.Render(bytes, d.natural, d.target);
        ASSERT_EQ(image.size(), d.target);
        QImage full = Reference(bytes);
        if (!(d.c.trns || (d.c.colourType & PNG_COLOR_MASK_ALPHA))) full = full.convertToFormat(QImage::Format_RGB32);
        QImage expected(d.target, full.format());
        std::vector<float> scratch;
        AreaReducer(d.natural, d.target)
            .Reduce(full.constBits(), full.bytesPerLine(), expected.bits(), expected.bytesPerLine(), 0,
                    d.target.height(), scratch);
        EXPECT_EQ(LargestDifference(image, expected), 0);
    }
}

// The 8-bit kinds without a transparent colour value are read without libpng: each filter on its
// own (the ones that take the pixel to the left and the one above), an odd width, and the pixel
// data in one chunk or split over chunks of six bytes.
TEST(PngDecoder, OwnRowsUndoEveryFilterAsQtsReader) {
    const PngDecoder decoder;
    const struct {
        const char* name;
        int filters;
    } filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                   {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}, {"mixed", PNG_ALL_FILTERS}};
    const struct {
        const char* name;
        int type;
    } types[] = {{"RGB", PNG_COLOR_TYPE_RGB},
                 {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA},
                 {"grey", PNG_COLOR_TYPE_GRAY},
                 {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
                 {"palette", PNG_COLOR_TYPE_PALETTE}};
    for (const auto& t : types)
        for (const auto& f : filters)
            for (const size_t idat : {size_t(6), size_t(8192)}) {
                SCOPED_TRACE(std::string(t.name) + " " + f.name + " " + std::to_string(idat));
                const QByteArray bytes =
                    Png({"", t.type, 8, false, t.type == PNG_COLOR_TYPE_PALETTE, f.filters, idat}, 41, 23);
                ASSERT_FALSE(bytes.isEmpty());
                const QImage image = decoder.Render(bytes, QSize(41, 23), QSize(41, 23));
                ASSERT_EQ(image.size(), QSize(41, 23));
                EXPECT_EQ(
                    LargestDifference(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), Reference(bytes)), 0);
            }
}

// A picture large enough to be read on threads, and reduced on another beside them, draws the area
// average of Qt's pixels; damaged near its end, it shows what Qt's reader shows.
TEST(PngDecoder, LargePicturesReadOnThreadsDrawAsQtsPixelsReduced) {
    const PngDecoder decoder;
    const QSize natural(1203, 1201), target(397, 331);
    for (const int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        SCOPED_TRACE(type == PNG_COLOR_TYPE_RGB ? "RGB" : "RGBA");
        const QByteArray bytes =
            Png({"", type, 8, false, false, PNG_ALL_FILTERS, 1 << 16}, natural.width(), natural.height());
        ASSERT_GE(size_t(natural.width()) * (type == PNG_COLOR_TYPE_RGB ? 3 : 4) * size_t(natural.height()),
                  PngRowBlocks().pipelineFrom);
        QImage full = Reference(bytes);
        if (type == PNG_COLOR_TYPE_RGB) full = full.convertToFormat(QImage::Format_RGB32);
        QImage expected(target, full.format());
        std::vector<float> scratch;
        AreaReducer(natural, target)
            .Reduce(full.constBits(), full.bytesPerLine(), expected.bits(), expected.bytesPerLine(), 0, target.height(),
                    scratch);
        const QImage image = decoder.Render(bytes, natural, target);
        ASSERT_EQ(image.size(), target);
        EXPECT_EQ(LargestDifference(image, expected), 0);

        // The last chunk's bytes changed, its checksum made right again: only inflating or
        // unfiltering finds it, after most rows were reduced.
        QByteArray damaged = bytes;
        const qsizetype last = damaged.lastIndexOf("IDAT");
        const quint32 length = qFromBigEndian<quint32>(damaged.constData() + last - 4);
        for (quint32 k = 0; k < length; k += 7) damaged[last + 4 + qsizetype(k)] = char(0xA5);
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(damaged.constData() + last), length + 4)),
                     damaged.data() + last + 4 + length);
        const QImage viaQt = Reference(damaged);
        const QImage shown = decoder.Render(damaged, natural, target);
        EXPECT_EQ(shown.isNull(), viaQt.isNull());
    }
}

// The offset of the first IDAT chunk's data.
qsizetype FirstIdatData(const QByteArray& bytes) { return bytes.indexOf("IDAT") + 4; }

// Every row PngRows gives, or fewer where it gave up.
std::vector<QByteArray> AllRows(const QByteArray& bytes, int width, int height, PngSamples samples, PngRowBlocks blocks,
                                bool* pipelined = nullptr, const QRgb* palette = nullptr) {
    PngRows rows(bytes, FirstIdatData(bytes), width, height, samples, palette, blocks);
    if (pipelined) *pipelined = rows.Pipelined();
    std::vector<QByteArray> made;
    QByteArray row(width * 4, 0);
    while (rows.Next(reinterpret_cast<uchar*>(row.data()))) made.push_back(row);
    return made;
}

// Rows read on threads of their own are the rows read in turn, whatever the blocks: a block of one
// row, blocks that end between two Paeth rows (which are undone together), one block for all;
// the pixel data in chunks of six bytes, so that chunks end inside rows.
TEST(PngRows, BlocksOnThreadsGiveQtsRows) {
    const int width = 29, height = 40;
    const struct {
        const char* name;
        int type;
        PngSamples samples;
        size_t channels;
    } types[] = {{"RGB", PNG_COLOR_TYPE_RGB, PngSamples::Rgb, 3},
                 {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, PngSamples::Rgba, 4},
                 {"grey", PNG_COLOR_TYPE_GRAY, PngSamples::Grey, 1},
                 {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, PngSamples::GreyAlpha, 2}};
    for (const auto& t : types)
        for (const int filters : {PNG_FILTER_PAETH, PNG_ALL_FILTERS})
            for (const size_t idat : {size_t(6), size_t(8192)}) {
                const QByteArray bytes = Png({"", t.type, 8, false, false, filters, idat}, width, height);
                const QImage reference = Reference(bytes);
                const size_t stride = size_t(width) * t.channels + 1;
                const struct {
                    const char* name;
                    PngRowBlocks blocks;
                    bool pipelined;
                } ways[] = {{"one row a block", {stride, 0}, true},
                            {"three rows a block", {3 * stride + 5, 0}, true},
                            {"in turn", {stride * 4, size_t(1) << 30}, false},
                            {"one block", {stride * height, 0}, false}};
                for (const auto& way : ways) {
                    SCOPED_TRACE(std::string(t.name) + " " + std::to_string(filters) + " " + std::to_string(idat) +
                                 " " + way.name);
                    bool pipelined = false;
                    const std::vector<QByteArray> rows =
                        AllRows(bytes, width, height, t.samples, way.blocks, &pipelined);
                    EXPECT_EQ(pipelined, way.pipelined);
                    ASSERT_EQ(int(rows.size()), height);
                    for (int y = 0; y < height; ++y)
                        ASSERT_EQ(
                            std::memcmp(rows[size_t(y)].constData(), reference.constScanLine(y), size_t(width) * 4), 0)
                            << "row " << y;
                }
            }
}

// Rewrites the pixel data of `bytes` (a PNG from Png) as one zlib stream of `data` in chunks of at
// most `chunk` bytes, each with a right checksum; `empty` puts a chunk without data after the first.
QByteArray WithPixelData(const QByteArray& bytes, const QByteArray& data, qsizetype chunk, bool empty = false) {
    const qsizetype first = bytes.indexOf("IDAT") - 4;
    const qsizetype end = bytes.indexOf("IEND") - 4;
    QByteArray packed(qsizetype(compressBound(uLong(data.size()))), 0);
    uLongf size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
             uLong(data.size()));
    packed.resize(qsizetype(size));
    QByteArray out = bytes.left(first);
    const auto append = [&](const QByteArray& piece) {
        char length[4];
        qToBigEndian(quint32(piece.size()), length);
        out.append(length, 4);
        const QByteArray typed = "IDAT" + piece;
        out.append(typed);
        char crc[4];
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
        out.append(crc, 4);
    };
    for (qsizetype at = 0; at < packed.size(); at += chunk) {
        append(packed.mid(at, chunk));
        if (empty && at == 0) append({});
    }
    return out + bytes.mid(end);
}

// The filtered rows of a PNG from Png (one filter type byte, then the row's bytes, each row).
QByteArray FilteredRows(const QByteArray& bytes, size_t length) {
    QByteArray packed;
    for (qsizetype at = bytes.indexOf("IDAT"); at > 0; at = bytes.indexOf("IDAT", at + 4))
        packed += bytes.mid(at + 4, qFromBigEndian<quint32>(bytes.constData() + at - 4));
    QByteArray data(qsizetype(length), 0);
    uLongf size = uLongf(length);
    uncompress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(packed.constData()),
               uLong(packed.size()));
    data.resize(qsizetype(size));
    return data;
}

// A chunk without data among the others changes nothing; a stream that ends before the last row,
// a checksum wrong in a later chunk or a stream damaged there give fewer rows, on threads or not,
// and the decoder then shows what Qt's reader shows; a reader stopped after two rows ends its
// threads.
TEST(PngRows, FaultsAnywhereInTheStreamEndTheRows) {
    const int width = 31, height = 24;
    const size_t stride = size_t(width) * 3 + 1;
    const QByteArray good = Png({"", PNG_COLOR_TYPE_RGB, 8, false, false, PNG_ALL_FILTERS, 8192}, width, height);
    const QByteArray filtered = FilteredRows(good, stride * size_t(height));
    ASSERT_EQ(filtered.size(), qsizetype(stride) * height);
    const QByteArray emptyChunk = WithPixelData(good, filtered, 50, true);
    const QByteArray shortStream = WithPixelData(good, filtered.left(qsizetype(stride) * (height - 3) + 7), 50);
    QByteArray badChecksum = WithPixelData(good, filtered, 50);
    const qsizetype lastIdat = badChecksum.lastIndexOf("IDAT");
    badChecksum[lastIdat + 5] = char(badChecksum[lastIdat + 5] ^ 0x10);
    QByteArray damaged = WithPixelData(good, filtered, 1 << 20);
    {
        // A row's filter type no filter has, deep in the stream: only unfiltering finds it.
        QByteArray bad = filtered;
        bad[qsizetype(stride) * 17] = char(9);
        damaged = WithPixelData(good, bad, 1 << 20);
    }
    const QImage reference = Reference(good);
    for (const PngRowBlocks blocks : {PngRowBlocks{2 * stride, 0}, PngRowBlocks{2 * stride, size_t(1) << 30}}) {
        SCOPED_TRACE(blocks.pipelineFrom == 0 ? "on threads" : "in turn");
        const std::vector<QByteArray> rows = AllRows(emptyChunk, width, height, PngSamples::Rgb, blocks);
        ASSERT_EQ(int(rows.size()), height);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(std::memcmp(rows[size_t(y)].constData(), reference.constScanLine(y), size_t(width) * 4), 0);
        EXPECT_LT(int(AllRows(shortStream, width, height, PngSamples::Rgb, blocks).size()), height);
        EXPECT_LT(int(AllRows(badChecksum, width, height, PngSamples::Rgb, blocks).size()), height);
        EXPECT_LT(int(AllRows(damaged, width, height, PngSamples::Rgb, blocks).size()), 17);
        {
            PngRows stopped(good, FirstIdatData(good), width, height, PngSamples::Rgb, nullptr, blocks);
            QByteArray row(width * 4, 0);
            EXPECT_TRUE(stopped.Next(reinterpret_cast<uchar*>(row.data())));
            EXPECT_TRUE(stopped.Next(reinterpret_cast<uchar*>(row.data())));
        }
    }
    const PngDecoder decoder;
    for (const QByteArray& bytes : {emptyChunk, shortStream, badChecksum, damaged}) {
        const QImage viaQt = Reference(bytes);
        const QImage image = decoder.Render(bytes, QSize(width, height), QSize(width, height));
        EXPECT_EQ(image.isNull(), viaQt.isNull());
        if (!image.isNull()) {
            EXPECT_EQ(LargestDifference(image.convertToFormat(viaQt.format()), viaQt), 0);
        }
    }
}

// Every colour byte under every alpha is premultiplied as qPremultiply does it (odd widths leave
// pixels after the last group of four).
TEST(PngDecoder, EveryColourUnderEveryAlphaPremultipliesAsQt) {
    for (const int width : {256, 255}) {
        QImage picture(width, 256, QImage::Format_ARGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgba(x, 255 - x, (x * 7) & 0xFF, y));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "png"));
        const QImage image = PngDecoder().Render(bytes, picture.size(), picture.size());
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < width; ++x) wrong += image.pixel(x, y) != qPremultiply(picture.pixel(x, y));
        EXPECT_EQ(wrong, 0) << "width " << width;
    }
}

// A cut file shows what Qt's reader makes of it (the rows there are), a damaged stream likewise.
TEST(PngDecoder, CutOrDamagedPixelDataShowsAsQtsReaderShowsIt) {
    const PngDecoder decoder;
    const QByteArray good = Png({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, 64, 48);
    const qsizetype idat = good.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    QByteArray cut = good.left(idat + 4 + 200);
    QByteArray damaged = good;
    // Inside the zlib stream, with the chunk's checksum made right again: only inflating finds it.
    damaged[idat + 4 + 2] = char(0xFF);
    const quint32 length = qFromBigEndian<quint32>(good.constData() + idat - 4);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(damaged.constData() + idat), length + 4));
    qToBigEndian(crc, damaged.data() + idat + 4 + length);
    for (const QByteArray& bytes : {cut, damaged}) {
        const QImage viaQt = Reference(bytes);
        const QImage image = decoder.Render(bytes, QSize(64, 48), QSize(64, 48));
        EXPECT_EQ(image.isNull(), viaQt.isNull());
        if (!image.isNull()) {
            EXPECT_EQ(LargestDifference(image.convertToFormat(viaQt.format()), viaQt), 0);
        }
    }
}

// A file libpng gives up on still shows what Qt's reader makes of it; no PNG at all is no picture.
TEST(PngDecoder, BrokenFilesGoToQtsReader) {
    const PngDecoder decoder;
    const QByteArray good = Png({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false}, 64, 48);
    QByteArray badChecksum = good;
    badChecksum[33 + 20] = char(badChecksum[33 + 20] ^ 0x55);  // a byte inside the first IDAT
    const QImage viaQt = Reference(badChecksum);
    const QImage image = decoder.Render(badChecksum, QSize(64, 48), QSize(64, 48));
    EXPECT_EQ(image.isNull(), viaQt.isNull());
    if (!image.isNull()) {
        EXPECT_EQ(LargestDifference(image.convertToFormat(viaQt.format()), viaQt), 0);
    }
    EXPECT_FALSE(decoder.ReadSize(QByteArray("not a picture")).isValid());
    EXPECT_TRUE(decoder.Render(QByteArray("not a picture"), QSize(10, 10), QSize(10, 10)).isNull());
}

// A decode asked to stop gives up at the next row, whichever path reads the rows (its own, libpng's,
// an interlaced file's passes): it gives nothing, tries no other reader and hands its raster back.
TEST(PngDecoder, AStopEndsTheDecodeAtTheNextRow) {
    const struct {
        Case c;
        QSize target;
    } cases[] = {
        {{"RGB 8-bit, own rows", PNG_COLOR_TYPE_RGB, 8, false, false}, {97, 61}},
        {{"RGB 16-bit, libpng", PNG_COLOR_TYPE_RGB, 16, false, false}, {301, 203}},
        {{"RGB 8-bit interlaced", PNG_COLOR_TYPE_RGB, 8, true, false}, {97, 61}},
    };
    for (const auto& d : cases) {
        SCOPED_TRACE(d.c.name);
        const QByteArray bytes = Png(d.c, 301, 203);
        PngDecoder decoder;
        RasterPool pool;
        const test::StoppedRun whole = test::RunStoppedAt(decoder, decoder.stepHook, bytes, d.target, pool, 0);
        ASSERT_EQ(whole.image.size(), d.target);
        pool.Recycle(whole.image.copy());
        for (const int stopAt : {1, whole.steps / 2, whole.steps}) {
            SCOPED_TRACE(stopAt);
            const test::StoppedRun stopped =
                test::RunStoppedAt(decoder, decoder.stepHook, bytes, d.target, pool, stopAt);
            EXPECT_TRUE(stopped.image.isNull());
            EXPECT_EQ(stopped.steps, stopAt) << "no row after the stop, by no other reader";
            EXPECT_EQ(pool.Count(), 1) << "the raster taken is given back";
        }
        EXPECT_EQ(decoder.Render(bytes, QSize(301, 203), d.target), whole.image);
    }
}

TEST(PngDecoder, IsTheDecoderForPng) {
    EXPECT_NE(dynamic_cast<const PngDecoder*>(PictureDecoder::ForFormat(PictureFormat::Png)), nullptr);
}

}  // namespace
}  // namespace vantrel

#endif  // VANTREL_HAVE_PNG
