/*
 * Picks the decoder for a picture format and holds the base behaviour decoders fall back on. Which
 * class serves a format depends on the libraries built in, and ForFormat hands out shared
 * instances that the caller must not delete. The two base classes express rendering through each
 * other in opposite directions: the plain one empties the pool and calls Render, the pooled one
 * makes a pool and calls RenderPooled. After a failed decode, ExplainFailure asks LooksCut whether
 * the bytes stop early.
 */
#include "display/decoders/picture_decoder.h"

#include "display/decoders/decoder_module.h"
#include "display/decoders/emf_decoder.h"
#include "display/decoders/jpeg_decoder.h"
#ifdef VANTREL_HAVE_PNG
#include "display/decoders/png_decoder.h"
#endif
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/svg_decoder.h"
#include "display/decoders/wmf_decoder.h"
#ifdef VANTREL_HAVE_TIFF
#include "display/decoders/tiff_decoder.h"
#endif
#ifdef VANTREL_HAVE_WEBP
#include "display/decoders/webp_decoder.h"
#endif

#include <QCoreApplication>
#include <QImageReader>

namespace vantrel {

namespace {

// Qt's WebP reader is a plugin of its own: present or not on this machine. Asked once the
// application (and so the plugin path) is there. With libwebp it reads only the animations.
[[maybe_unused]] bool HaveQtWebP() {
    const auto ask = [] { return QImageReader::supportedImageFormats().contains("webp"); };
    // Without an application the answer is not kept: asked that early it could miss the plugin,
    // and the static below would hold it for the whole run.
    if (!QCoreApplication::instance()) return ask();
    static const bool present = ask();
    return present;
}

}  // namespace

QImage PictureDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                    std::stop_token stop) const {
    // Emptied even when the stop is already asked for; past the next check, Render runs to its
    // end.
    pool.Clear();
    if (stop.stop_requested()) return {};
    return Render(bytes, natural, target);
}

QImage PooledPictureDecoder::Render(const QByteArray& bytes, QSize natural, QSize target) const {
    RasterPool pool;
    // The token left out is a default one, which never asks for a stop.
    return RenderPooled(bytes, natural, target, pool);
}

bool LooksCut(const QByteArray& bytes) {
    if (bytes.isEmpty()) return true;
    switch (DetectPictureFormat(QByteArrayView(bytes).first(qMin(bytes.size(), kFormatSniffBytes)))) {
        // A PNG ends with a chunk of length, type and checksum, 4 bytes each, so in 100 bytes the
        // type is at 92. The size test comes first and keeps sliced() in range.
        case PictureFormat::Png: return bytes.size() < 20 || bytes.sliced(bytes.size() - 8, 4) != "IEND";
        case PictureFormat::Gif: return !bytes.endsWith(';');
        case PictureFormat::Jpeg: return !bytes.endsWith("\xFF\xD9");
        default: return false;
    }
}

PictureFailure PictureDecoder::ExplainFailure(const QByteArray& bytes, QSize) const {
    // Formats without an end marker to check give Damaged, unless the bytes are empty.
    return LooksCut(bytes) ? PictureFailure::Truncated : PictureFailure::Damaged;
}

const PictureDecoder* PictureDecoder::ForFormat(PictureFormat format) {
    // Stateless and immutable, so one instance of each serves every picture.
    static const RasterDecoder bmp("bmp"), gif("gif"), png("png"), ico("ico"), tiff("tiff");
    static const JpegDecoder jpeg;
#ifdef VANTREL_HAVE_PNG
    static const PngDecoder libpng;
#endif
#ifdef VANTREL_HAVE_TIFF
    static const TiffDecoder libtiff;
#endif
    static const WmfDecoder wmf;
    static const EmfDecoder emf;
#ifdef VANTREL_HAVE_WEBP
    static const WebPDecoder webp;
#else
    static const RasterDecoder webp("webp");
#endif
    static const SvgDecoder svg;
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
#ifdef VANTREL_HAVE_TIFF
        case PictureFormat::Tiff: return &libtiff;
#else
        case PictureFormat::Tiff: return &tiff;
#endif
        case PictureFormat::Wmf: return &wmf;
        case PictureFormat::Emf: return &emf;
#ifdef VANTREL_HAVE_WEBP
        case PictureFormat::WebP: return &webp;
#else
        // Null without Qt's plugin, so a caller must check even for a detected format.
        case PictureFormat::WebP: return HaveQtWebP() ? &webp : nullptr;
#endif
        case PictureFormat::Svg: return &svg;
#ifdef VANTREL_HAVE_HEIF
        case PictureFormat::Heif:
        case PictureFormat::Avif: return ModuleDecoder(DecoderModule::Heif, format);
#else
        case PictureFormat::Heif:
        case PictureFormat::Avif: break;
#endif
#ifdef VANTREL_HAVE_JXL
        case PictureFormat::Jxl: return ModuleDecoder(DecoderModule::JpegXl, format);
#else
        case PictureFormat::Jxl: break;
#endif
        case PictureFormat::None: break;
    }
    return nullptr;
}

}  // namespace vantrel
