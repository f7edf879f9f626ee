/*
 * Builds picture files byte by byte or through an encoder, all in memory, and measures what comes
 * back from decoding. The metafile builders write their records first, because the headers ahead
 * of them state sizes taken from the records. Small writers append little-endian fields to a
 * growing byte array, so the order of the calls is the file layout. Tests overwrite some bytes at
 * fixed offsets, so a changed header layout breaks them too. The last function works on a decoder
 * instead: it lends it a counting hook for one render and takes the hook away again.
 */
#include "picture_image_fixtures.h"

#include "display/decoders/picture_decoder.h"
#include "display/decoders/raster_pool.h"

#include <QBuffer>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <stop_token>
#include <vector>

#include <jpeglib.h>

namespace vantrel::test {

namespace {

void Put16(QByteArray& out, std::uint32_t value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Low word first, and each word low byte first: 0x464D4520 goes out as 20 45 4D 46.
void Put32(QByteArray& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The size field counts 16-bit words and includes itself (2) and the function (1), so a rectangle
// with four parameters states 7. Each parameter keeps only its low 16 bits, so coordinates have to
// fit a signed 16-bit value; the tests go up to 30000.
void WmfRecord(QByteArray& out, std::uint16_t function, std::initializer_list<int> params) {
    Put32(out, 3 + std::uint32_t(params.size()));
    Put16(out, function);
    for (int p : params) Put16(out, std::uint32_t(p) & 0xFFFF);
}

// Here the size is in bytes, not words, and includes the 8 bytes of type and size: four values
// give 8 + 16 = 24.
void EmfRecord(QByteArray& out, std::uint32_t type, std::initializer_list<std::int32_t> values) {
    Put32(out, type);
    Put32(out, 8 + 4 * std::uint32_t(values.size()));
    for (std::int32_t v : values) Put32(out, std::uint32_t(v));
}

// Red goes in the low byte, the reverse of QRgb, and alpha is dropped: qRgb(240, 140, 20) becomes
// 0x00148CF0.
std::uint32_t ColorRef(QRgb color) { return qRed(color) | qGreen(color) << 8 | qBlue(color) << 16; }

}  // namespace

QByteArray SolidWmf(int width, int height, QRgb color, int unitsPerInch) {
    QByteArray records;
    WmfRecord(records, 0x020B, {0, 0});           // window origin (y, x)
    WmfRecord(records, 0x020C, {height, width});  // window extent (y, x)
    const std::uint32_t ref = ColorRef(color);
    // The colour takes two parameters, low word first: 0x8CF0 then 0x0014 for the colour
    // 0x00148CF0.
    WmfRecord(records, 0x02FC, {0, int(ref & 0xFFFF), int(ref >> 16), 0});  // solid brush
    // Objects are numbered in the order they are created, so the only brush is 0.
    WmfRecord(records, 0x012D, {0});                                        // select it
    WmfRecord(records, 0x041B, {height, width, 0, 0});                      // rectangle (bottom, right, top, left)
    WmfRecord(records, 0x0000, {});                                         // end
    QByteArray out;
    if (unitsPerInch > 0) {
        QByteArray header;
        Put32(header, 0x9AC6CDD7u);
        Put16(header, 0);
        for (int v : {0, 0, width, height}) Put16(header, std::uint32_t(v));
        Put16(header, std::uint32_t(unitsPerInch));
        Put32(header, 0);
        std::uint16_t checksum = 0;
        // XOR of the ten 16-bit words before the checksum (4 + 2 + 8 + 2 + 4 = 20 bytes). The
        // casts to an unsigned byte keep a negative char from spreading its sign into the high
        // byte.
        for (int i = 0; i < 20; i += 2)
            checksum ^= std::uint16_t(std::uint8_t(header[i]) | std::uint8_t(header[i + 1]) << 8);
        Put16(header, checksum);
        out += header;
    }
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    // In words, without the placeable header: the records make 5 + 5 + 7 + 4 + 7 + 3 = 31, so the
    // field says 40.
    Put32(out, 9 + std::uint32_t(records.size() / 2));
    Put16(out, 1);
    // The largest record in words, shared by the brush and the rectangle; a longer record added
    // above has to raise it.
    Put32(out, 7);
    Put16(out, 0);
    return out + records;
}

QByteArray SolidEmf(int width, int height, QRgb color) {
    QByteArray records;
    EmfRecord(records, 39, {1, 0, std::int32_t(ColorRef(color)), 0});  // brush 1: solid
    EmfRecord(records, 37, {1});                                       // select it
    EmfRecord(records, 43, {0, 0, width, height});                     // rectangle
    EmfRecord(records, 14, {0, 16, 20});                               // end
    // Reference device 1920 x 1080 pixels on 508 x 285.75 mm: 96 dpi.
    const std::int32_t frameW = std::int32_t(width * 2540.0 / 96.0 + 0.5);
    // The frame is in hundredths of a millimetre, 2540 to the inch: 20 pixels give 529.17, stored
    // as 529.
    const std::int32_t frameH = std::int32_t(height * 2540.0 / 96.0 + 0.5);
    QByteArray out;
    Put32(out, 1);
    Put32(out, 88);
    // Bounds are inclusive, hence the - 1. The frame's right and bottom edges land at byte offsets
    // 32 and 36, where a test writes its oversized frame.
    for (std::int32_t v : {0, 0, width - 1, height - 1, 0, 0, frameW, frameH}) Put32(out, std::uint32_t(v));
    Put32(out, 0x464D4520u);
    Put32(out, 0x10000);
    Put32(out, std::uint32_t(88 + records.size()));
    // Counts the header along with the four records above, so it changes whenever a record is
    // added.
    Put32(out, 5);
    // Handle slots, including the reserved slot 0, which is why the brush is number 1.
    Put16(out, 2);
    Put16(out, 0);
    for (std::int32_t v : {0, 0, 0, 1920, 1080, 508, 286}) Put32(out, std::uint32_t(v));
    return out + records;
}

QByteArray ExifJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QByteArray jpeg = Encoded(image, "jpeg");
    // The explicit length keeps the zero byte that ends the signature; without it the string would
    // stop at three bytes.
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);  // first directory
    Put16(tiff, 2);  // entries
    // Make: ASCII, 8 bytes, stored after the directory (8 + 2 + 2 * 12 + 4 = 38).
    Put16(tiff, 0x010F);
    Put16(tiff, 2);
    Put32(tiff, 8);
    Put32(tiff, 38);
    // Orientation: SHORT, 1, inline.
    Put16(tiff, 0x0112);
    Put16(tiff, 3);
    Put32(tiff, 1);
    Put32(tiff, 1);
    Put32(tiff, 0);  // no next directory
    // Eight bytes take in the literal's terminating zero, matching the count in the Make entry.
    tiff.append("Vantrel", 8);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // Big-endian, unlike the TIFF data inside, and counting its own two bytes: the body is 6 + 46
    // = 52, so the length is 54.
    app1.append(char((body.size() + 2) >> 8));
    app1.append(char((body.size() + 2) & 0xFF));
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

QByteArray SolidGif(int width, int height, QRgb color) {
    QByteArray out("GIF89a");
    Put16(out, std::uint32_t(width));
    Put16(out, std::uint32_t(height));
    out.append(char(0x80));  // global colour table of 2 entries
    out.append(char(0));
    out.append(char(0));
    // Pixels use entry 0, the colour; black only fills the second place of the table.
    for (QRgb entry : {color, qRgb(0, 0, 0)}) {
        out.append(char(qRed(entry)));
        out.append(char(qGreen(entry)));
        out.append(char(qBlue(entry)));
    }
    out.append(',');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, std::uint32_t(width));
    Put16(out, std::uint32_t(height));
    out.append(char(0));
    // Minimum code size 2: 3-bit codes, kept at 3 bits by a clear code (4) before every pair of
    // pixels, so no compression is needed; 5 ends the data.
    QByteArray data;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs codes from the lowest bit up. For two pixels the codes 4, 0, 0, 5 make 12 bits, giving
    // 04 and, from the flush after the loop, 0A.
    auto putCode = [&](std::uint32_t code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0) putCode(4);
        putCode(0);
    }
    putCode(5);
    if (count > 0) data.append(char(bits & 0xFF));
    out.append(char(2));
    // A block's length is one byte, so data is cut at 255: a 30 x 20 picture has 901 codes, 338
    // bytes, in blocks of 255 and 83.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size()));
        out += block;
    }
    out.append(char(0));
    out.append(';');
    return out;
}

// The result of the save is not passed on, so a test that depends on the format checks that the
// bytes are not empty.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray LibjpegEncoded(int width, int height, int components, J_COLOR_SPACE space,
                          const std::function<void(jpeg_compress_struct&)>& setup,
                          const std::function<const uchar*(int)>& row) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // Has to be set before the create call, which can already report errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    // Runs after the defaults, which would overwrite its choices, and before the start, which
    // fixes the parameters.
    setup(info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<uchar*>(row(static_cast<int>(info.next_scanline)))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer was allocated by libjpeg, and its address and size are final only after the
    // finish call. Destroying the compressor does not release it, so it is copied and freed here.
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    return bytes;
}

QByteArray CmykJpeg(int width, int height, const uchar cmyk[4], J_COLOR_SPACE stored, bool adobeMarker) {
    std::vector<uchar> row(static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) row[size_t(x) * 4 + c] = cmyk[c];
    return LibjpegEncoded(
        width, height, 4, JCS_CMYK,
        [&](jpeg_compress_struct& info) {
            jpeg_set_colorspace(&info, stored);
            // Has to follow jpeg_set_colorspace, which turns the marker on for both CMYK and YCCK.
            info.write_Adobe_marker = adobeMarker;
            jpeg_set_quality(&info, 95, TRUE);
        },
        [&](int) { return row.data(); });
}

Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size()) return {255, 255};
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int delta : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                d.max = std::max(d.max, std::abs(delta));
                total += std::abs(delta);
            }
        }
    }
    // Averaged over three channels a pixel, alpha left out: a single pixel off by 6 in red alone
    // gives max 6 and mean 2.
    d.mean = double(total) / (3.0 * a.width() * a.height());
    return d;
}

QByteArray AlphaMaskBmp(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // 40 bytes of basic fields and four 4-byte masks, so pixels start at 14 + 56 = 70.
    constexpr std::uint32_t kHeader = 56;
    const std::uint32_t pixels = std::uint32_t(argb.width()) * 4 * std::uint32_t(argb.height());
    QByteArray out("BM");
    Put32(out, 14 + kHeader + pixels);
    Put32(out, 0);
    Put32(out, 14 + kHeader);
    Put32(out, kHeader);
    Put32(out, std::uint32_t(argb.width()));
    Put32(out, std::uint32_t(argb.height()));  // rows bottom-up
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 3);  // bit fields
    Put32(out, pixels);
    for (std::uint32_t value : {2835u, 2835u, 0u, 0u}) Put32(out, value);  // resolution; colours used, important
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) Put32(out, mask);
    // Copies width * 4 bytes a row, already a multiple of four, so no padding is needed. The masks
    // match ARGB32 as it lies in little-endian memory: blue, green, red, alpha.
    for (int y = argb.height() - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(argb.constScanLine(y)), argb.width() * 4);
    return out;
}

StoppedRun RunStoppedAt(const PictureDecoder& decoder, std::function<void()>& hook, const QByteArray& bytes,
                        QSize target, RasterPool& pool, int stopAt) {
    std::stop_source stop;
    std::atomic<int> steps{0}, afterStop{0};
    hook = [&] {
        // Counted before the request: the step that asks is not one begun after it.
        if (stop.stop_requested()) ++afterStop;
        // Steps count from 1, so a stopAt of 0 never matches. With stopAt 2 and three steps made,
        // only the third counts as begun after the stop.
        if (++steps == stopAt) stop.request_stop();
    };
    StoppedRun run;
    run.image = decoder.RenderPooled(bytes, decoder.ReadSize(bytes), target, pool, stop.get_token());
    // The hook refers to this function's locals, so it must not outlive the call.
    hook = nullptr;
    run.steps = steps.load();
    run.afterStop = afterStop.load();
    return run;
}

}  // namespace vantrel::test
