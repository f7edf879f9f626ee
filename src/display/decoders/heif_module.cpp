// The module of HEIC/HEIF and AVIF pictures (vantrel-heif.so): libheif and its codecs are loaded
// with it, the first time such a picture comes.
#include "display/decoders/heif_decoder.h"

extern "C" __attribute__((visibility("default"))) const vantrel::PictureDecoder* vantrel_module_decoder(
    vantrel::PictureFormat format) {
    using vantrel::PictureFormat;
    static const vantrel::HeifDecoder heif(false), avif(true);
    switch (format) {
        case PictureFormat::Heif: return heif.CanDecode() ? &heif : nullptr;
        case PictureFormat::Avif: return avif.CanDecode() ? &avif : nullptr;
        default: return nullptr;
    }
}
