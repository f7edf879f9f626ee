#pragma once

#include "display/decoders/picture_decoder.h"

#include <QByteArray>

#include <utility>

namespace vantrel {

// BMP, GIF, PNG, ICO and TIFF through Qt's image readers (JPEG has its own decoder). The reader is
// told the format, so no other reader gets to guess at the bytes. The pictures decode whole, with
// the reader allowed what that takes as long as the machine's memory has it, and are reduced by
// area averaging in 32-bit colour, whatever their depth or palette; 8-bit colour and grey PNG
// pictures are reduced by Qt's reader row by row as they are read.
class RasterDecoder final : public PictureDecoder {
public:
    explicit RasterDecoder(QByteArray qtFormat) : qtFormat(std::move(qtFormat)) {}

    QSize ReadSize(const QByteArray& bytes) const override;
    // Decodes at `target` clamped to `natural` per side: enlarging is left to the painter, so the
    // raster never holds more pixels than the file has.
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;
    // TooLarge when the whole raster needs more memory than there is, Unsupported for a variant the
    // reader does not know, else as PictureDecoder says.
    PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const override;
    // Each call has its own reader over its own shared copy of the bytes.
    bool IsReentrant() const override { return true; }

private:
    // Whether Qt's reader reduces rasters of this format while it reads them (no whole raster).
    bool ReducesRowByRow(QImage::Format format) const;
    // The bytes as Qt's reader reads them (bitmap header variants it does not know rewritten).
    QByteArray Readable(const QByteArray& bytes) const;

    QByteArray qtFormat;
};

// A decoder of its own for one format with Qt's reader behind it, for what it leaves to that
// reader: a file that fails here has been through Qt's reader too, so the failure is explained as
// that reader explains it.
class QtBackedDecoder : public PooledPictureDecoder {
public:
    PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const final {
        return qt.ExplainFailure(bytes, natural);
    }
    // Each call has its own library handle, and Qt's reader is reentrant too.
    bool IsReentrant() const final { return true; }

protected:
    explicit QtBackedDecoder(QByteArray qtFormat) : qt(std::move(qtFormat)) {}
    const RasterDecoder qt;
};

}  // namespace vantrel
