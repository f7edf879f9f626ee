// Arbitrary bytes as a picture: loaded from a stream, measured, turned and drawn into a small
// raster, at a fitted size and at a size larger than the raster. This runs every image reader the
// program links and its metafile paths.
#include "display/decoders/picture_format.h"
#include "display/decoders/render_limits.h"
#include "fuzz_support.h"
#include "image/picture_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace vantrel;
using vantrel::fuzz::Expect;

namespace {

// A few hundred bytes can claim a frame of a billion pixels, and a draw decodes in proportion to
// the frame (a missing scan decodes as grey), not to the bytes: under the sanitizers and the
// fuzzer's tracing a 345-byte JPEG claiming 33548 x 4104 took over 10 s a run, and a corpus of such
// inputs brought every job down to a few runs a second. Frames that decode more than this are
// loaded, measured, turned and freed but not drawn. The bound is twice the size at which the JPEG
// decoder starts decoding in bands on several threads, so those decodes stay in reach (at ~0.1 s).
constexpr qint64 kMaxDecodedPixels = qint64(1) << 19;

// The fewest pixels a draw of this picture decodes: the JPEG decoder decodes at 1/8 per side at
// best and refuses a frame that is too large even then; the other raster readers decode the whole
// frame; metafiles and SVG documents are rendered at the size drawn.
qint64 LeastDecodedPixels(const QByteArray& bytes, QSize natural) {
    const qint64 whole = qint64(natural.width()) * natural.height();
    switch (DetectPictureFormat(QByteArrayView(bytes).first(qMin(bytes.size(), kFormatSniffBytes)))) {
        case PictureFormat::Jpeg: {
            const QSize eighth((natural.width() + 7) / 8, (natural.height() + 7) / 8);
            return IsRenderableSize(eighth) ? qint64(eighth.width()) * eighth.height() : 0;
        }
        case PictureFormat::Wmf:
        case PictureFormat::Emf:
        case PictureFormat::Svg:
        case PictureFormat::None: return 0;
        default: return whole;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes = fuzz::Bytes(data, size);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    CPictureImage image;
    const bool loaded = image.LoadFromStream(stream);
    const QSize size0 = image.GetSize();
    Expect(loaded == image.IsLoaded(), "the result tells whether a picture is held");
    Expect(loaded ? !size0.isEmpty() : size0 == QSize(0, 0), "a held picture has a size, none has 0 x 0");
    Expect(static_cast<int>(image.width) == size0.width() && static_cast<int>(image.height) == size0.height(),
           "the stored size is the header's");

    const bool drawn = LeastDecodedPixels(bytes, size0) <= kMaxDecodedPixels;
    QImage raster(48, 32, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::black);
    {
        QPainter painter(&raster);
        if (drawn) Expect(image.Draw(painter, 2, 3, 40, 30), "Draw is always true");
        image.RotateFlip(Rotate90FlipNone);
        Expect(image.GetSize() == size0.transposed(), "a turn swaps the size");
        if (drawn) {
            image.Draw(painter, -20, -10, 90, 70);
            image.Draw(painter, -20, -10, 90, 70);  // from the cache
        }
    }
    if (loaded) Expect(image.DecodeCount() <= 2, "a repaint at the same size does not decode again");
    image.Free();
    Expect(!image.IsLoaded() && image.GetSize() == QSize(0, 0), "Free empties");
    return 0;
}
