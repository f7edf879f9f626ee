#pragma once

#include "display/decoders/picture_decoder.h"

namespace vantrel {

// HEIC/HEIF (HEVC) and AVIF (AV1) pictures through libheif: the primary image of the file, with the
// file's own turns, mirrors and crop applied (those are part of the picture, not a camera tag). The
// codecs decode at full size only; the raster drawn is then reduced by area averaging.
class HeifDecoder final : public PictureDecoder {
public:
    // `av1`: the AVIF decoder, else the HEVC one.
    explicit HeifDecoder(bool av1) : av1(av1) {}

    QSize ReadSize(const QByteArray& bytes) const override;
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;
    // Too large for the memory there is, cut short or damaged.
    PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const override;
    // Each call has its own context; libheif keeps no state between them.
    bool IsReentrant() const override { return true; }

    // libheif has a decoder for the codec (its codecs may be plugins of their own).
    bool CanDecode() const;

private:
    bool av1;
};

}  // namespace vantrel
