#pragma once

#include "display/decoders/picture_decoder.h"

namespace vantrel {

// SVG documents through QtSvg. The natural size is the document's own (its width and height, else
// its view box); a draw renders the document at the size drawn, enlarged ones too, so edges stay
// sharp at any size.
class SvgDecoder final : public PictureDecoder {
public:
    QSize ReadSize(const QByteArray& bytes) const override;
    // At `target` within the render limits, whatever the natural size.
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;
};

}  // namespace vantrel
