#pragma once

#include "display/decoders/picture_failure.h"
#include "display/decoders/raster_pool.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

class QIODevice;
class QPainter;

namespace vantrel {

class PictureDecoder;

// The picture library's turn and flip codes; the program only ever turns by Rotate90FlipNone.
enum RotateFlipType : int {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
};

// One decoded picture. "Decoded" means: the picture's encoded bytes held in memory, its natural size
// read from the header, its quarter turns, and a cache of the raster last drawn at the size it was
// drawn. Draw decodes at the target size, so a large photo fitted to the screen costs a
// screen-sized decode, and a repaint without change costs no decode at all.
// Formats are told by content: BMP, JPEG, GIF, PNG, ICO, TIFF, WMF, EMF, and Exif pictures. A
// picture with a stored orientation (Exif) is upright from its load on: its size, its rasters and
// its turns are those of the upright picture.
class CPictureImage {
public:
    CPictureImage();
    ~CPictureImage();
    CPictureImage(const CPictureImage&) = delete;
    CPictureImage& operator=(const CPictureImage&) = delete;

    // Frees, then decodes; false when the file is missing or undecodable (then nothing is held and
    // the size is 0 x 0). sourcePath is set either way. Reads only a regular file, and no more of
    // it than the picture can use (see ReadPictureFile).
    bool LoadFromFile(const QString& path);
    // As LoadFromFile from the device's remaining bytes; sourcePath becomes "".
    bool LoadFromStream(QIODevice& stream);
    // One of the program's resources, by id and type (e.g. 171, "JPG"); false when it is missing.
    bool LoadFromResource(int id, const QString& type);
    // Releases the picture and every raster; the sizes become 0, sourcePath stays.
    void Free();
    // Takes over everything `other` holds (its picture, raster, facts and failure), freeing what
    // this one held; `other` is left free. Its decodes count as this one's.
    void TakeFrom(CPictureImage& other);
    // Turns the held picture and its stored size with it (nothing when none is held).
    void RotateFlip(RotateFlipType type);
    // The held picture's size with its turns; (0, 0) when none is held.
    QSize GetSize() const;
    // Draws into the rectangle (left, top)-(right, bottom), in the painter's logical coordinates,
    // with a raster of the device pixels it covers; all four 0 = natural size at the origin.
    // Always true.
    bool Draw(QPainter& painter, int left, int top, int right, int bottom);

    bool IsLoaded() const { return decoded != nullptr; }
    // Why the last load gave nothing, or why the last raster made for a draw came out empty; None
    // while the picture shows.
    PictureFailure Failure() const { return failure; }
    // The encoded bytes held (0 when none).
    qsizetype HeldBytes() const;

    // The device pixels a rectangle of `logical` size covers at a device pixel ratio: the size a
    // raster is decoded at, so that it is drawn one raster pixel per device pixel.
    static QSize DeviceSize(QSize logical, qreal devicePixelRatio);

    // What making the raster for a draw of `drawSize` needs, as shared read-only copies, so the
    // raster can be made on a worker thread while this object stays on its own.
    struct RasterRequest {
        QByteArray bytes;
        const PictureDecoder* decoder = nullptr;
        QSize natural;
        int turns = 0;
        QSize drawSize;
    };
    // None when nothing is held, the raster for drawSize is there already, or the format cannot
    // be decoded away from this thread.
    std::optional<RasterRequest> RequestRaster(QSize drawSize) const;
    // Decodes and turns a request's raster; safe on any thread.
    static QImage RenderRaster(const RasterRequest& request);
    // The same with its rasters from `pool`, and stopped by `stop` (see PictureDecoder::RenderPooled:
    // a null raster while `stop` is requested is a stop, not a failure; don't adopt it).
    static QImage RenderRaster(const RasterRequest& request, RasterPool& pool, std::stop_token stop = {});
    // Takes a raster made for a request as this picture's cache, if the request is still this
    // picture's at its present turn (counted as a decode). False when it no longer fits.
    bool AdoptRaster(const RasterRequest& request, QImage raster);
    // The picture held is these very bytes (not merely equal ones).
    bool HoldsBytes(const QByteArray& bytes) const;
    // The raster for drawSize is ready: a draw at that size decodes nothing.
    bool HasRasterFor(QSize drawSize) const;
    // Decodes (when needed) for drawSize and tells whether that raster covers its rectangle
    // completely: no transparency, and decoded at all.
    bool DrawsOpaque(QSize drawSize);
    // Releases the cached raster (and the kept ones) and keeps the picture; the next draw decodes
    // again.
    void DropRaster();
    // How many times pixels were decoded over this object's life (a repaint at an unchanged size
    // and turn must not add one).
    int DecodeCount() const { return decodes; }
    // The rasters kept for the next decode (see `rasters`).
    const RasterPool& KeptRasters() const { return rasters; }

    // The picture's size with its turns, read from the header at load and swapped by each odd turn.
    std::uint32_t height = 0;
    // Size of the picture's property items (Exif and the like) as a property buffer holds them.
    std::uint32_t metadataSize = 0;
    std::uint32_t width = 0;
    QString sourcePath;
    // When the picture was taken, "YYYY-MM-DD HH:MM" from its Exif block; empty when unknown.
    QString dateTaken;

    struct Decoded;

private:
    // Releases the picture; its raster goes to `rasters` for the next decode.
    void Release();
    // Keeps `bytes` as the picture when their format is known and their header readable; else
    // sets `failure`.
    bool Hold(QByteArray bytes);
    // The picture decoded and turned for a target of `drawSize`, from the cache when it matches;
    // null when decoding fails.
    const QImage& RasterFor(QSize drawSize);

    std::unique_ptr<Decoded> decoded;
    // Rasters let go of by this picture, for its next decode: a reload (memory mode 0 loads every
    // picture shown into one object) or a redraw at a new size then writes into memory already
    // mapped. Kept only while a picture is held, and none larger than the raster on screen.
    RasterPool rasters;
    int decodes = 0;
    PictureFailure failure = PictureFailure::None;
};

}  // namespace vantrel
