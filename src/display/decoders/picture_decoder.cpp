#include "display/decoders/picture_decoder.h"

#include "display/decoders/emf_decoder.h"
#include "display/decoders/jpeg_decoder.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/wmf_decoder.h"

namespace vantrel {

QImage PictureDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool) const {
    pool.Clear();
    return Render(bytes, natural, target);
}

bool LooksCut(const QByteArray& bytes) {
    if (bytes.isEmpty()) return true;
    switch (DetectPictureFormat(QByteArrayView(bytes).first(qMin(bytes.size(), kFormatSniffBytes)))) {
        case PictureFormat::Png: return bytes.size() < 20 || bytes.sliced(bytes.size() - 8, 4) != "IEND";
        case PictureFormat::Gif: return !bytes.endsWith(';');
        case PictureFormat::Jpeg: return !bytes.endsWith("\xFF\xD9");
        default: return false;
    }
}

PictureFailure PictureDecoder::ExplainFailure(const QByteArray& bytes, QSize) const {
    return LooksCut(bytes) ? PictureFailure::Truncated : PictureFailure::Damaged;
}

const PictureDecoder* PictureDecoder::ForFormat(PictureFormat format) {
    // Stateless and immutable, so one instance of each serves every picture.
    static const RasterDecoder bmp("bmp"), gif("gif"), png("png"), ico("ico"), tiff("tiff");
    static const JpegDecoder jpeg;
    static const WmfDecoder wmf;
    static const EmfDecoder emf;
    switch (format) {
        case PictureFormat::Bmp: return &bmp;
        case PictureFormat::Jpeg: return &jpeg;
        case PictureFormat::Gif: return &gif;
        case PictureFormat::Png: return &png;
        case PictureFormat::Ico: return &ico;
        case PictureFormat::Tiff: return &tiff;
        case PictureFormat::Wmf: return &wmf;
        case PictureFormat::Emf: return &emf;
        case PictureFormat::WebP:
        case PictureFormat::Svg:
        case PictureFormat::Heif:
        case PictureFormat::Avif:
        case PictureFormat::Jxl:
        case PictureFormat::None: break;
    }
    return nullptr;
}

}  // namespace vantrel
