#pragma once

#include "display/decoders/picture_failure.h"
#include "display/decoders/picture_format.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace vantrel {

class RasterPool;

// Reads one picture format from encoded bytes held in memory. Decoders keep no state: the bytes
// are the picture, so one shared instance per format serves every picture.
class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;

    // The natural (unturned) size, from the header and structure only, without decoding pixels;
    // an invalid size when the bytes cannot be decoded.
    virtual QSize ReadSize(const QByteArray& bytes) const = 0;

    // The picture decoded to (about) `target`, unturned; never larger than `target`, and never
    // larger than the natural size for raster formats. A null image when decoding fails.
    virtual QImage Render(const QByteArray& bytes, QSize natural, QSize target) const = 0;

    // As Render, with the rasters it writes taken from `pool`: it lets go of the kept rasters it
    // does not take before it decodes, and gives back the ones it no longer needs. The formats
    // read through Qt's readers allocate their own.
    virtual QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool) const;

    // Why ReadSize (natural invalid) or Render (natural its size) gave nothing for these bytes; asked
    // only after a failure. By default: Truncated when the bytes stop before their format's end
    // marker, else Damaged.
    virtual PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const;

    // Render may run on a worker thread, several at once (it touches no library state shared
    // between calls).
    virtual bool IsReentrant() const { return false; }

    // The decoder for a format; nullptr for PictureFormat::None.
    static const PictureDecoder* ForFormat(PictureFormat format);
};

// A decoder that writes into rasters of a pool: Render is RenderPooled with a pool of its own.
class PooledPictureDecoder : public PictureDecoder {
public:
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const final;
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool) const override = 0;
};

// True when the bytes end before their format's end marker (PNG, GIF, JPEG; the others have
// none to check): the file was cut off.
bool LooksCut(const QByteArray& bytes);

}  // namespace vantrel
