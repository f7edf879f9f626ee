#include "display/decoders/heif_decoder.h"

#include "display/decoders/fitted_raster.h"
#include "display/decoders/render_limits.h"

#include <libheif/heif.h>

#include <memory>

namespace vantrel {

namespace {

constexpr int kMaxSide = 65535;
// What a full decode takes a pixel, measured: the codec's planes and the four-byte raster they
// become, before it is reduced.
constexpr qint64 kDecodeBytesPerPixel = 8;

bool WithinBudget(QSize size) {
    return qint64(size.width()) * size.height() * kDecodeBytesPerPixel <= DecodeMemoryBudget();
}

struct ContextRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsRelease {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;

// The bytes must outlive the context: it reads them in place.
struct Opened {
    std::unique_ptr<heif_context, ContextRelease> context;
    Handle primary;
};

Opened Open(const QByteArray& bytes) {
    Opened opened;
    opened.context.reset(heif_context_alloc());
    if (!opened.context) return {};
    heif_context_set_maximum_image_size_limit(opened.context.get(), kMaxSide);
    if (heif_context_read_from_memory_without_copy(opened.context.get(), bytes.constData(), size_t(bytes.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return {};
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(opened.context.get(), &handle).code != heif_error_Ok) return {};
    opened.primary.reset(handle);
    return opened;
}

// The size with the file's turns and crop applied; invalid when the file does not open.
QSize PrimarySize(const QByteArray& bytes) {
    const Opened opened = Open(bytes);
    if (!opened.primary) return {};
    const QSize size(heif_image_handle_get_width(opened.primary.get()),
                     heif_image_handle_get_height(opened.primary.get()));
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

}  // namespace

bool HeifDecoder::CanDecode() const {
    return heif_have_decoder_for_format(av1 ? heif_compression_AV1 : heif_compression_HEVC) != 0;
}

QSize HeifDecoder::ReadSize(const QByteArray& bytes) const {
    const QSize size = PrimarySize(bytes);
    return size.isValid() && WithinBudget(size) ? size : QSize();
}

PictureFailure HeifDecoder::ExplainFailure(const QByteArray& bytes, QSize) const {
    const QSize size = PrimarySize(bytes);
    if (size.isValid() && !WithinBudget(size)) return PictureFailure::TooLarge;
    return PictureDecoder::ExplainFailure(bytes, size);
}

QImage HeifDecoder::Render(const QByteArray& bytes, QSize, QSize target) const {
    const Opened opened = Open(bytes);
    if (!opened.primary || !WithinBudget({heif_image_handle_get_width(opened.primary.get()),
                                          heif_image_handle_get_height(opened.primary.get())}))
        return {};
    const bool alpha = heif_image_handle_has_alpha_channel(opened.primary.get()) != 0;
    std::unique_ptr<heif_decoding_options, OptionsRelease> options(heif_decoding_options_alloc());
    if (!options) return {};
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    // Four bytes a pixel, alpha or not: the reduction reads libheif's plane as it is.
    if (heif_decode_image(opened.primary.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          options.get())
            .code != heif_error_Ok)
        return {};
    const std::unique_ptr<heif_image, ImageRelease> image(decoded);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0) return {};
    // Over libheif's own plane while the image lives; FittedRaster makes its own raster.
    const QImage full(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    return FittedRaster(full, target);
}

}  // namespace vantrel
