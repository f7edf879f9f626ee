#pragma once

#include "display/decoders/picture_decoder.h"

namespace vantrel {

// JPEG XL through libjxl: the first frame (animations are composed onto it as libjxl does), turned
// by the file's own orientation. Decoded at full size on libjxl's threads, then reduced by area
// averaging to the size drawn.
class JpegXlDecoder final : public PictureDecoder {
public:
    QSize ReadSize(const QByteArray& bytes) const override;
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;
    // Too large for the memory there is, cut short or damaged.
    PictureFailure ExplainFailure(const QByteArray& bytes, QSize natural) const override;
    // Each call has its own decoder and runner.
    bool IsReentrant() const override { return true; }
};

}  // namespace vantrel
