/*
 * Turns a QImage into WebP, HEIC, AVIF or JPEG XL bytes tagged with an orientation, and writes the
 * quadrant picture as SVG text. The encoders take the pixels as they are stored and only record
 * the orientation beside them, so a caller passes pixels already arranged for it, as
 * StoredForOrientation makes them. WebP is spliced by hand from an ordinary file and an Exif
 * block; HEIF and JPEG XL go through their own libraries and exist only where the build has those.
 * An encoding error is reported as a test failure, and the caller still gets a byte array, perhaps
 * empty.
 */
#pragma once

// Pictures of the newer formats, encoded in memory by the libraries themselves.

#include "support/oriented_pictures.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#ifdef VANTREL_HAVE_HEIF
#include <libheif/heif.h>
#endif
#ifdef VANTREL_HAVE_JXL
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#endif

#include <cstring>

namespace vantrel::test {

// Lowest byte first, as RIFF sizes are stored: 10 becomes 0A 00 00 00.
inline QByteArray Le32Bytes(std::uint32_t v) {
    QByteArray out;
    for (int shift = 0; shift < 32; shift += 8) out.append(char((v >> shift) & 0xFF));
    return out;
}

// Qt's lossless WebP of `stored`, made an extended file with an EXIF chunk holding `orientation`.
inline QByteArray WebPWithOrientation(const QImage& stored, int orientation) {
    const QByteArray simple = EncodedWith(stored, "webp", 100);
    const QByteArray block = ExifOrientationBlock(orientation, false);
    // The extended header's payload is 10 bytes: four of flags, then width and height in three
    // bytes each, both stored less one. A width of 64 is written as 3F 00 00.
    QByteArray vp8x("VP8X");
    vp8x += Le32Bytes(10);
    vp8x += QByteArray("\x08\0\0\0", 4);  // EXIF present
    vp8x += Le32Bytes(std::uint32_t(stored.width() - 1)).left(3);
    vp8x += Le32Bytes(std::uint32_t(stored.height() - 1)).left(3);
    QByteArray exif("EXIF");
    exif += Le32Bytes(std::uint32_t(block.size())) + block;
    // RIFF chunks start at even offsets; the pad byte is not counted in the chunk's own size.
    if (block.size() % 2) exif.append('\0');
    // The first 12 bytes of the simple file are its own RIFF header, which the new one replaces;
    // the image chunk after them is kept as it is.
    const QByteArray body = QByteArray("WEBP") + vp8x + simple.mid(12) + exif;
    return QByteArray("RIFF") + Le32Bytes(std::uint32_t(body.size())) + body;
}

// The quadrant picture as an SVG document of `size`.
inline QByteArray QuadrantSvg(QSize size) {
    const int w = size.width() / 2, h = size.height() / 2;
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\"?>\n<!-- quadrants -->\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "width=\"%1\" height=\"%2\">\n")
                      .arg(size.width())
                      .arg(size.height());
    // Same order as QuadrantColours: top-left, top-right, bottom-left, bottom-right.
    const QPoint corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (int q = 0; q < 4; ++q)
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(corners[q].x())
                   .arg(corners[q].y())
                   .arg(w)
                   .arg(h)
                   .arg(QColor(QuadrantColours[size_t(q)]).name());
    return (svg + QStringLiteral("</svg>\n")).toUtf8();
}

#ifdef VANTREL_HAVE_HEIF
// `stored` encoded as HEIC (HEVC) or AVIF (AV1), with the turn and mirror boxes of the Exif
// orientation `orientation`.
inline QByteArray HeifEncoded(const QImage& stored, bool av1, int orientation = 1) {
    QByteArray out;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, av1 ? heif_compression_AV1 : heif_compression_HEVC, &encoder)
            .code != heif_error_Ok) {
        // Only the context exists at this point, so it is all there is to free before returning an
        // empty array.
        heif_context_free(context);
        ADD_FAILURE() << "no encoder";
        return out;
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    const int w = stored.width(), h = stored.height();
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
    // Copied row by row because both sides may pad their rows: a QImage row of 5 pixels holds 15
    // bytes of colour but takes 16.
    for (int y = 0; y < h; ++y) std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(w) * 3);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(orientation);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
    // releases below run in either case.
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, nullptr).code, heif_error_Ok);
    heif_writer writer{};
    writer.writer_api_version = 1;
    // The library hands over the finished file through this callback; `user` is the address of
    // `out` given to heif_context_write.
    writer.write = [](heif_context*, const void* data, size_t size, void* user) {
        static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    EXPECT_EQ(heif_context_write(context, &writer, &out).code, heif_error_Ok);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}
#endif

#ifdef VANTREL_HAVE_JXL
// `stored` as JPEG XL, lossless or at a visually lossless distance, with `orientation`.
inline QByteArray JxlEncoded(const QImage& stored, bool lossless, int orientation = 1) {
    const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = std::uint32_t(stored.width());
    info.ysize = std::uint32_t(stored.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Lossless coding needs the original colour profile kept; the lossy path lets the encoder use
    // its own colour space.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = static_cast<JxlOrientation>(orientation);
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder.get(), &info), JXL_ENC_SUCCESS);
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    EXPECT_EQ(JxlEncoderSetColorEncoding(encoder.get(), &colour), JXL_ENC_SUCCESS);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, 1.0f);
    QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
    QByteArray packed;
    // The pixel format below has alignment 0, meaning rows without padding, so the padding of
    // QImage rows is left out here.
    for (int y = 0; y < rgb.height(); ++y)
        packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, packed.constData(), size_t(packed.size())), JXL_ENC_SUCCESS);
    // Declares that no more frames follow; it has to come before the output loop for the last
    // frame to be finished properly.
    JxlEncoderCloseInput(encoder.get());
    QByteArray out(4096, '\0');
    uint8_t* next = reinterpret_cast<uint8_t*>(out.data());
    size_t available = size_t(out.size());
    JxlEncoderStatus status;
    while ((status = JxlEncoderProcessOutput(encoder.get(), &next, &available)) == JXL_ENC_NEED_MORE_OUTPUT) {
        // Resizing may move the buffer, so the write position is kept as an offset and the pointer
        // rebuilt from it. With all 4096 bytes used, the buffer grows to 8192 and writing goes on
        // at 4096 with 4096 available.
        const qsizetype used = next - reinterpret_cast<uint8_t*>(out.data());
        out.resize(out.size() * 2);
        next = reinterpret_cast<uint8_t*>(out.data()) + used;
        available = size_t(out.size() - used);
    }
    EXPECT_EQ(status, JXL_ENC_SUCCESS);
    // Cuts off the unused tail of the last doubling.
    out.resize(next - reinterpret_cast<uint8_t*>(out.data()));
    return out;
}
#endif

}  // namespace vantrel::test
