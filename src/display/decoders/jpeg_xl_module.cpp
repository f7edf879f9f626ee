// The module of JPEG XL pictures (vantrel-jxl.so): libjxl is loaded with it, the first time such a
// picture comes.
#include "display/decoders/jpeg_xl_decoder.h"

extern "C" __attribute__((visibility("default"))) const vantrel::PictureDecoder* vantrel_module_decoder(
    vantrel::PictureFormat format) {
    static const vantrel::JpegXlDecoder jxl;
    return format == vantrel::PictureFormat::Jxl ? &jxl : nullptr;
}
