#pragma once

#include "display/decoders/picture_failure.h"
#include "display/decoders/picture_format.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <stop_token>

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
    //
    // `stop` asks the decode to give up (from another thread, at any time: the picture is no
    // longer wanted). A decoder that honours it checks stop_requested() at least every few rows
    // (each row group, band or chunk of rows, and between the input passes of a frame decoded in
    // several) on every thread it decodes on, and once it is asked returns a null image promptly:
    // the rasters it took from `pool` given back to it (Recycle), no other reader tried, nothing
    // reported. The caller tells a stop by its own token: a null image while stop_requested() is
    // true is a stop, never a failure (no ExplainFailure, nothing remembered as broken); an image
    // that came all the same may be used. A decoder that cannot stop runs to its end; this default
    // (Render) gives up only before it starts.
    virtual QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                std::stop_token stop = {}) const;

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
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                        std::stop_token stop = {}) const override = 0;
};

// True when the bytes end before their format's end marker (PNG, GIF, JPEG; the others have
// none to check): the file was cut off.
bool LooksCut(const QByteArray& bytes);

}  // namespace vantrel
