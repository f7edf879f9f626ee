/*
 * Turns JPEG XL bytes into a raster through libjxl, in two separate passes. The header pass asks
 * for basic info alone and yields the picture's size, which is checked against the memory budget
 * before a size is reported or a failure explained. The render pass starts again from the bytes
 * with its own decoder and thread runner, repeats the budget check, lets libjxl write into a Qt
 * image and hands that to FittedRaster. No state is kept between calls, so neither pass relies on
 * the other having run.
 */
#include "display/decoders/jpeg_xl_decoder.h"

#include "display/decoders/fitted_raster.h"
#include "display/decoders/render_limits.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <algorithm>
#include <thread>

namespace vantrel {

namespace {

// What a full decode takes a pixel, measured: libjxl's planes of floats and the four-byte raster.
constexpr qint64 kDecodeBytesPerPixel = 32;
constexpr int kMaxThreads = 4;

// The size as shown: orientations 5 to 8 swap the sides.
QSize OrientedSize(const JxlBasicInfo& info) {
    // Capped before the cast, as an unsigned side above INT32_MAX would not fit the int QSize
    // takes.
    const QSize stored(int(std::min<uint32_t>(info.xsize, INT32_MAX)), int(std::min<uint32_t>(info.ysize, INT32_MAX)));
    return info.orientation >= JXL_ORIENT_TRANSPOSE ? stored.transposed() : stored;
}

// For example 6000 x 4000 is 24 million pixels, so 768,000,000 bytes must fit the budget.
bool Decodable(QSize size) {
    return size.width() > 0 && size.height() > 0 &&
           qint64(size.width()) * size.height() * kDecodeBytesPerPixel <= DecodeMemoryBudget();
}

// The size as shown, from the header; invalid when there is none.
QSize HeaderSize(const QByteArray& bytes) {
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO) != JXL_DEC_SUCCESS) return {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (JxlDecoderSetInput(decoder.get(), data, size_t(bytes.size())) != JXL_DEC_SUCCESS) return {};
    JxlDecoderCloseInput(decoder.get());
    if (JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO) return {};
    JxlBasicInfo info;
    if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return {};
    const QSize size = OrientedSize(info);
    // A zero side becomes the default QSize of -1 x -1, because isValid() accepts 0 and callers
    // test only that.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

}  // namespace

QSize JpegXlDecoder::ReadSize(const QByteArray& bytes) const {
    const QSize size = HeaderSize(bytes);
    return size.isValid() && Decodable(size) ? size : QSize();
}

// ReadSize gives the same invalid size for an unreadable header and for a picture over budget;
// reading the header again tells them apart. The caller's size is ignored, and the base class gets
// the one found here.
PictureFailure JpegXlDecoder::ExplainFailure(const QByteArray& bytes, QSize) const {
    const QSize size = HeaderSize(bytes);
    if (size.isValid() && !Decodable(size)) return PictureFailure::TooLarge;
    return PictureDecoder::ExplainFailure(bytes, size);
}

QImage JpegXlDecoder::Render(const QByteArray& bytes, QSize, QSize target) const {
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    // hardware_concurrency() may return 0 when the count is unknown, which becomes 1; 16 cores
    // become 4.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    const JxlThreadParallelRunnerPtr runner = JxlThreadParallelRunnerMake(nullptr, threads);
    if (!decoder || !runner) return {};
    if (JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS)
        return {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (JxlDecoderSetInput(decoder.get(), data, size_t(bytes.size())) != JXL_DEC_SUCCESS) return {};
    // The whole file has been handed over, so a cut one ends in an error instead of a wait for
    // more input.
    JxlDecoderCloseInput(decoder.get());

    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    QImage full;
    // libjxl reports basic info first, then asks for the buffer, then announces the frame; `full`
    // has to exist by the second step.
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_BASIC_INFO: {
                if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return {};
                const QSize size = OrientedSize(info);
                if (!Decodable(size)) return {};
                // Both formats keep four bytes a pixel in R, G, B order, matching the four 8-bit
                // channels asked of libjxl.
                full = QImage(size, info.alpha_bits ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
                if (full.isNull()) return {};
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
                size_t needed = 0;
                // Four-byte pixels leave Qt's rows without padding, so both totals agree: 100 x 50
                // is 20,000 bytes. A mismatch would mean writing with the wrong layout, so it ends
                // the render.
                if (full.isNull() || JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS ||
                    needed != size_t(full.sizeInBytes()) ||
                    JxlDecoderSetImageOutBuffer(decoder.get(), &format, full.bits(), needed) != JXL_DEC_SUCCESS)
                    return {};
                break;
            }
            case JXL_DEC_FULL_IMAGE:
                // The first frame is the picture.
                return FittedRaster(std::move(full), target);
            default:
                // An error, or the input ended before the first frame was whole.
                return {};
        }
    }
}

}  // namespace vantrel
