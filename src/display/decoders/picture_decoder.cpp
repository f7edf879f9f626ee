#include "display/decoders/picture_decoder.h"

#include "display/decoders/emf_decoder.h"
#include "display/decoders/jpeg_decoder.h"
#ifdef VANTREL_HAVE_PNG
#include "display/decoders/png_decoder.h"
#endif
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/wmf_decoder.h"

namespace vantrel {

QImage PictureDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool) const {
    pool.Clear();
    return Render(bytes, natural, target);
}

const PictureDecoder* PictureDecoder::ForFormat(PictureFormat format) {
    // Stateless and immutable, so one instance of each serves every picture.
    static const RasterDecoder bmp("bmp"), gif("gif"), png("png"), ico("ico"), tiff("tiff");
    static const JpegDecoder jpeg;
#ifdef VANTREL_HAVE_PNG
    static const PngDecoder libpng;
#endif
    static const WmfDecoder wmf;
    static const EmfDecoder emf;
    switch (format) {
        case PictureFormat::Bmp: return &bmp;
        case PictureFormat::Jpeg: return &jpeg;
        case PictureFormat::Gif: return &gif;
#ifdef VANTREL_HAVE_PNG
        case PictureFormat::Png: return &libpng;
#else
        case PictureFormat::Png: return &png;
#endif
        case PictureFormat::Ico: return &ico;
        case PictureFormat::Tiff: return &tiff;
        case PictureFormat::Wmf: return &wmf;
        case PictureFormat::Emf: return &emf;
        case PictureFormat::None: break;
    }
    return nullptr;
}

}  // namespace vantrel
