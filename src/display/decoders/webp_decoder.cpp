#include "display/decoders/webp_decoder.h"

#ifdef VANTREL_HAVE_WEBP

#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"

#include <QtEndian>

#include <webp/decode.h>

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

// The bytes are handed to libwebp in about this many pieces (a stop is seen between two), each of at
// least kLeastPieceBytes: a piece of a fitted 4096 x 4096 lossy picture decodes in about 8 ms here.
// Each piece that ends inside the picture drains libwebp's two-thread pipeline (its decoding thread
// waits for the filtering one) and costs a wake-up of each: at 64 pieces a decode took 6-15 %
// longer than in one piece, at 16 4-5 %.
constexpr size_t kPieces = 16;
constexpr size_t kLeastPieceBytes = 8 * 1024;

const uint8_t* Data(const QByteArray& bytes) { return reinterpret_cast<const uint8_t*>(bytes.constData()); }

// The header facts of a still picture whose bytes are all there; false for an animation, for
// bytes that end before the file's RIFF size, and for what libwebp does not take.
bool ReadStill(const QByteArray& bytes, WebPBitstreamFeatures& features) {
    if (bytes.size() < 12 || WebPGetFeatures(Data(bytes), size_t(bytes.size()), &features) != VP8_STATUS_OK)
        return false;
    quint32 riff = 0;
    std::memcpy(&riff, bytes.constData() + 4, 4);
    riff = qFromLittleEndian(riff);
    return !features.has_animation && qint64(riff) + 8 <= bytes.size() && features.width > 0 && features.height > 0;
}

// What libwebp holds beside the raster drawn: a lossless picture is decoded whole (its
// references reach back anywhere), a lossy one a few rows at a time, its alpha plane whole.
qint64 WorkingBytes(const WebPBitstreamFeatures& features) {
    const qint64 pixels = qint64(features.width) * features.height;
    if (features.format != 1) return pixels * 4;
    return qint64(features.width) * 64 * 2 + (features.has_alpha ? pixels : 0);
}

enum class Decoded { Done, Failed, Stopped };

// Decodes into `out`, whose size is the natural one or that of libwebp's reduction, the bytes a
// piece at a time: Failed when libwebp finds a fault or the bytes end before the picture, Stopped
// when `stop` was asked for between two pieces.
Decoded Decode(const QByteArray& bytes, const WebPBitstreamFeatures& features, QImage& out,
               const std::stop_token& stop) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Decoded::Failed;
    config.options.use_threads = 1;  // the loop filter on a thread of its own
    if (out.width() != features.width || out.height() != features.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = out.width();
        config.options.scaled_height = out.height();
    }
    config.output.colorspace = features.has_alpha ? MODE_bgrA : MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = int(out.bytesPerLine());
    config.output.u.RGBA.size = size_t(out.sizeInBytes());
    WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
    if (!decoder) return Decoded::Failed;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    const size_t total = size_t(bytes.size());
    const size_t piece = std::max(kLeastPieceBytes, total / kPieces);
    bool stopped = false;
    for (size_t given = 0; status == VP8_STATUS_SUSPENDED && given < total;) {
        if ((stopped = stop.stop_requested())) break;
        given = std::min(total, given + piece);
        status = WebPIUpdate(decoder, Data(bytes), given);
    }
    WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);
    return stopped ? Decoded::Stopped : status == VP8_STATUS_OK ? Decoded::Done : Decoded::Failed;
}

}  // namespace

QSize WebPDecoder::ReadSize(const QByteArray& bytes) const {
    WebPBitstreamFeatures features;
    if (!ReadStill(bytes, features)) return qt.ReadSize(bytes);
    const QSize size(features.width, features.height);
    // A picture that cannot be decoded in the memory there is counts as none.
    if (WorkingBytes(features) > DecodeMemoryBudget()) return {};
    return size;
}

QImage WebPDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                 std::stop_token stop) const {
    if (stop.stop_requested()) return {};
    const auto viaQt = [&] { return qt.RenderPooled(bytes, natural, target, pool); };
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) return viaQt();  // the BGRA bytes are RGB32 only there
    WebPBitstreamFeatures features;
    if (!ReadStill(bytes, features)) return viaQt();
    const QSize wanted = RasterTarget(target, QSize(features.width, features.height));
    if (wanted.isEmpty()) return {};
    // What does not fit in the memory there is now goes to Qt's reader, which refuses it as before.
    if (qint64(wanted.width()) * wanted.height() * 4 + WorkingBytes(features) > DecodeMemoryBudget()) return viaQt();
    QImage out = pool.Take(wanted, features.has_alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull()) return {};
    pool.Clear();
    switch (Decode(bytes, features, out, stop)) {
        case Decoded::Done: return out;
        case Decoded::Stopped: pool.Recycle(std::move(out)); return {};
        case Decoded::Failed: break;
    }
    return viaQt();
}

}  // namespace vantrel

#endif  // VANTREL_HAVE_WEBP
