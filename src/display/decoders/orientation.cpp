/*
 * Finds how a picture's stored pixels are turned and supplies a decoder that delivers them
 * upright. UprightDecoder reads the orientation if the caller has not, then returns either the
 * format's own decoder or a wrapper around it. The wrapper translates upright sizes to stored ones
 * on the way in and turns the finished raster on the way out, so the format decoders need not know
 * about orientation. The shared state is an atomic switch and a mutex-guarded list of wrappers,
 * since loads run on several threads.
 */
#include "display/decoders/orientation.h"

#include "display/decoders/exif_metadata.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Consulted when a decoder is chosen, not when it renders: a wrapper already handed out goes on
// turning pixels after this is switched off.
std::atomic<bool> orientationApplied{true};

// A TIFF file's own Orientation tag, as Qt's reader reports it.
int TiffFileOrientation(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);  // shared, not copied
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    reader.setAutoTransform(false);
    using T = QImageIOHandler::Transformation;
    // Qt's values combine mirror, flip and quarter-turn bits and are not Exif numbers: Rotate90 is
    // 4 in Qt but 6 in Exif. No transformation falls to the default.
    switch (int(reader.transformation())) {
        case T::TransformationMirror: return 2;
        case T::TransformationRotate180: return 3;
        case T::TransformationFlip: return 4;
        case T::TransformationFlipAndRotate90: return 5;
        case T::TransformationRotate90: return 6;
        case T::TransformationMirrorAndRotate90: return 7;
        case T::TransformationRotate270: return 8;
        default: return kUpright;
    }
}

// Reads the stored pixels with the format's decoder and hands them on upright.
class OrientedDecoder final : public PictureDecoder {
public:
    // Keeps a reference only, and wrappers are never discarded, so the wrapped decoder must last
    // as long as the program.
    OrientedDecoder(const PictureDecoder& stored, int orientation) : stored(stored), orientation(orientation) {}

    QSize ReadSize(const QByteArray& bytes) const override {
        const QSize size = stored.ReadSize(bytes);
        return size.isValid() ? OrientedSize(size, orientation) : size;
    }
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override {
        // Both sizes arrive upright and are swapped back for the stored decoder. With orientation
        // 6 a stored 4000 x 3000 picture is reported as 3000 x 4000; a 300 x 400 target is
        // rendered at 400 x 300, and the quarter turn makes it 300 x 400.
        return Upright(stored.Render(bytes, OrientedSize(natural, orientation), OrientedSize(target, orientation)),
                       orientation);
    }
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                        std::stop_token stop = {}) const override {
        return Upright(stored.RenderPooled(bytes, OrientedSize(natural, orientation), OrientedSize(target, orientation),
                                           pool, std::move(stop)),
                       orientation);
    }
    bool IsReentrant() const override { return stored.IsReentrant(); }
    PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const override {
        return stored.ExplainFailure(bytes, natural.isValid() ? OrientedSize(natural, orientation) : natural);
    }

    const PictureDecoder& stored;
    const int orientation;
};

const PictureDecoder* Oriented(const PictureDecoder& stored, int orientation) {
    // Stateless like the decoders they wrap: one per decoder and orientation serves every picture,
    // made when first needed and kept for the program's life.
    static std::mutex guard;
    // Held by pointer, so decoders already handed out stay valid when the vector grows.
    static std::vector<std::unique_ptr<OrientedDecoder>> made;
    const std::lock_guard lock(guard);
    for (const auto& decoder : made)
        if (&decoder->stored == &stored && decoder->orientation == orientation) return decoder.get();
    made.push_back(std::make_unique<OrientedDecoder>(stored, orientation));
    return made.back().get();
}

}  // namespace

int StoredOrientation(const QByteArray& bytes, PictureFormat format) {
    return format == PictureFormat::Tiff ? TiffFileOrientation(bytes) : ReadExifFacts(bytes, format).orientation;
}

void SetStoredOrientationApplied(bool applied) { orientationApplied.store(applied); }
bool StoredOrientationApplied() { return orientationApplied.load(); }

QSize OrientedSize(QSize size, int orientation) { return orientation >= 5 ? size.transposed() : size; }

QImage Upright(const QImage& stored, int orientation) {
    if (stored.isNull()) return stored;
    const QTransform quarter = QTransform().rotate(90);
    switch (orientation) {
        case 2: return stored.mirrored(true, false);
        case 3: return stored.mirrored(true, true);
        case 4: return stored.mirrored(false, true);
        // The mirroring has to come before the turn. A pixel at (x, y) in an image of height H
        // flips to (x, H-1-y), and the clockwise turn takes it to (y, x), a transpose; the other
        // order would give orientation 7.
        case 5: return stored.mirrored(false, true).transformed(quarter);
        case 6: return stored.transformed(quarter);
        case 7: return stored.mirrored(true, false).transformed(quarter);
        case 8: return stored.transformed(QTransform().rotate(270));
        default: return stored;
    }
}

const PictureDecoder* UprightDecoder(const QByteArray& bytes, PictureFormat format) {
    // With the switch off the bytes are not searched for an orientation at all.
    if (!StoredOrientationApplied()) return PictureDecoder::ForFormat(format);
    return UprightDecoder(format, StoredOrientation(bytes, format));
}

const PictureDecoder* UprightDecoder(PictureFormat format, int orientation) {
    const PictureDecoder* decoder = PictureDecoder::ForFormat(format);
    // The switch is tested here too, for callers that bring an orientation they read themselves.
    if (!decoder || !StoredOrientationApplied() || orientation == kUpright) return decoder;
    return Oriented(*decoder, orientation);
}

}  // namespace vantrel
