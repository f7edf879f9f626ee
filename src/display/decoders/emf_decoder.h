#pragma once

#include "display/decoders/picture_decoder.h"

namespace vantrel {

// Enhanced metafiles: the size comes from the header's frame, the records are checked for fitting
// in the bytes, and drawing converts them to SVG (libemf2svg) that Qt renders at the drawn size.
class EmfDecoder final : public PictureDecoder {
public:
    QSize ReadSize(const QByteArray& bytes) const override;
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;

    // True when every record lies within the bytes, the first is a complete header and the walk is
    // closed by the end record or by the end of the bytes.
    static bool HasSoundStructure(const QByteArray& bytes);
    // The records as an SVG document of the natural size, converted in this process; empty on
    // failure. Render runs it contained (CallContained).
    static QByteArray ConvertToSvg(const QByteArray& bytes, QSize natural);
};

}  // namespace vantrel
