#pragma once

#include "display/decoders/picture_decoder.h"

namespace vantrel {

// Windows metafiles (placeable or standard) through libwmf: the records are checked for fitting in
// the bytes, then libwmf scans them for the bounding box, and plays them into SVG that Qt renders
// at the drawn size, so a metafile stays sharp at any size.
class WmfDecoder final : public PictureDecoder {
public:
    QSize ReadSize(const QByteArray& bytes) const override;
    QImage Render(const QByteArray& bytes, QSize natural, QSize target) const override;

    // True when the header and every record lie within the bytes (the end record, or the last
    // record ending exactly at the end of the bytes, closes the walk).
    static bool HasSoundStructure(const QByteArray& bytes);
    // libwmf's scan and play, in this process: the size at screen resolution (invalid on failure)
    // and the records as an SVG document of the given size (empty on failure). ReadSize and Render
    // run them contained (CallContained).
    static QSize ScanSize(const QByteArray& bytes);
    static QByteArray ConvertToSvg(const QByteArray& bytes, QSize natural);
};

}  // namespace vantrel
