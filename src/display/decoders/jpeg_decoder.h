#pragma once

#include "display/decoders/picture_decoder.h"

namespace vantrel {

// JPEG straight through libjpeg. The size comes from the header alone. A draw decodes at the
// smallest of the DCT's fast scales (1/8, 1/4, 1/2, 1/1) that still covers the target and, when
// that is larger than the target, reduces it by area averaging while the decode goes on (on two
// more threads for screen-sized output). A decode that is the final picture (no reduction) keeps
// the accurate IDCT and smooth chroma upsampling. Grayscale, RGB, CMYK and YCCK frames, baseline and
// progressive; Exif orientation is not applied (the stored pixels as they are).
class JpegDecoder final : public PictureDecoder {
public:
    QSize ReadSize(const QByteArray& bytes) const override;
    // At `target` clamped to `natural` per side (and to the render limits); a null image when
    // libjpeg fails anywhere, as Qt's reader did. A cut file shows what it holds, the rest grey.
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;
    // Each call has its own decompressor; the threads it starts are joined before it returns.
    bool IsReentrant() const override { return true; }
};

}  // namespace vantrel
