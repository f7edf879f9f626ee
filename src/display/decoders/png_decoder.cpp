#include "display/decoders/png_decoder.h"

#ifdef VANTREL_HAVE_PNG

#include "display/decoders/area_reducer.h"
#include "display/decoders/png_rows.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

namespace vantrel {

namespace {

// libpng over bytes in memory; errors jump back to the setjmp of the caller.
class PngReader {
public:
    explicit PngReader(const QByteArray& bytes) : bytes(bytes) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
        if (png) info = png_create_info_struct(png);
        if (info) png_set_read_fn(png, this, Read);
    }
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool Valid() const { return info != nullptr; }
    // The offset of the next byte libpng reads.
    qsizetype Offset() const { return qsizetype(at); }

    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    static void Read(png_structp png, png_bytep out, size_t length) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (length > size_t(self->bytes.size()) - self->at) png_error(png, "cut off");
        std::memcpy(out, self->bytes.constData() + self->at, length);
        self->at += length;
    }
    [[noreturn]] static void Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void Warning(png_structp, png_const_charp) {}

    const QByteArray& bytes;
    size_t at = 0;
};

// Whether the pixels can be other than opaque. Called after png_read_info.
bool CanBeTransparent(png_structp png, png_infop info) {
    return (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
}

// Sets the transforms that turn any PNG into 8-bit BGRA (little-endian RGB32/ARGB32 bytes).
// Called after png_read_info.
void SetBgra(png_structp png, png_infop info) {
    const int type = png_get_color_type(png, info);
    png_set_expand(png);  // palettes to RGB, grey below 8 bits to 8, tRNS to an alpha channel
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!CanBeTransparent(png, info)) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
}

void Premultiply(uchar* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) {
        QRgb pixel;
        std::memcpy(&pixel, row, sizeof pixel);
        pixel = qPremultiply(pixel);
        std::memcpy(row, &pixel, sizeof pixel);
    }
}

// The rows of a non-interlaced picture from `next` (which writes one row of BGRA bytes), into
// `out` or, with a reducer, through `window` reduced into `out`. False when `next` fails.
template <typename NextRow>
bool FillRows(NextRow&& next, QSize size, QImage& out, std::vector<uchar>& window, std::vector<float>& scratch,
              const AreaReducer* reducer) {
    if (reducer) return reducer->ReduceStream(next, out.bits(), out.bytesPerLine(), 0, out.height(), window, scratch);
    for (int y = 0; y < size.height(); ++y)
        if (!next(out.scanLine(y))) return false;
    return true;
}

// The decode itself: false when libpng gave up. Every object it uses lives outside the setjmp
// frame's reach (in `out`, `full` and `window`, made by the caller), so a jump skips no destructor.
bool Decode(PngReader& reader, QSize size, bool alpha, bool interlaced, QImage& out, QImage& full,
            std::vector<uchar>& window, std::vector<float>& scratch, const AreaReducer* reducer) {
    png_structp png = reader.png;
    if (setjmp(png_jmpbuf(png))) return false;
    SetBgra(png, reader.info);
    if (interlaced) {
        // Whole, then reduced: Adam7 passes fill every row more than once.
        QImage& raster = reducer ? full : out;
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, reader.info);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < size.height(); ++y) png_read_row(png, raster.scanLine(y), nullptr);
        if (alpha)
            for (int y = 0; y < size.height(); ++y) Premultiply(raster.scanLine(y), size.width());
        if (reducer)
            reducer->Reduce(full.constBits(), full.bytesPerLine(), out.bits(), out.bytesPerLine(), 0, out.height(),
                            scratch);
        return true;
    }
    png_read_update_info(png, reader.info);
    const auto next = [&](uchar* row) {
        png_read_row(png, row, nullptr);
        if (alpha) Premultiply(row, size.width());
        return true;
    };
    return FillRows(next, size, out, window, scratch, reducer);
}

// Qt's reader, for the files libpng gives up on and the ones too large for this path.
const RasterDecoder& QtReader() {
    static const RasterDecoder qt("png");
    return qt;
}

// Reads the header into `size`; false when it is no PNG libpng takes.
bool ReadInfo(PngReader& reader, QSize& size) {
    if (!reader.Valid()) return false;
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_info(reader.png, reader.info);
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return false;
    size = QSize(int(width), int(height));
    return true;
}

}  // namespace

QSize PngDecoder::ReadSize(const QByteArray& bytes) const {
    PngReader reader(bytes);
    QSize size;
    return ReadInfo(reader, size) ? size : QSize();
}

PictureFailure PngDecoder::ExplainFailure(const QByteArray& bytes, QSize natural) const {
    return QtReader().ExplainFailure(bytes, natural);
}

QImage PngDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                std::stop_token stop) const {
    if (stop.stop_requested()) return {};
    const auto viaQt = [&] { return QtReader().RenderPooled(bytes, natural, target, pool); };
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) return viaQt();  // the BGRA bytes are RGB32 only there
    PngReader reader(bytes);
    QSize size;
    if (!ReadInfo(reader, size)) return viaQt();
    const QSize wanted = RasterTarget(target, size);
    const bool reduce = wanted != size;
    const bool interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
    // A picture whose rows, or whole raster where one is made, would pass the bounds is left to the
    // reader that knows how to show the large ones.
    if (wanted.isEmpty() || !IsRenderableSize(QSize(size.width(), 1)) ||
        ((interlaced || !reduce) && !IsRenderableSize(size)))
        return viaQt();

    const bool alpha = CanBeTransparent(reader.png, reader.info);
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out = pool.Take(wanted, format);
    if (out.isNull()) return {};
    pool.Clear();
    QImage full;
    std::vector<uchar> window;
    std::vector<float> scratch;
    std::optional<AreaReducer> reducer;
    if (reduce) {
        reducer.emplace(size, wanted);
        if (interlaced) {
            full = QImage(size, format);
            if (full.isNull()) return {};
        } else {
            window.resize(reducer->StreamWindowBytes(0, wanted.height()));
        }
    }
    const AreaReducer* const reducing = reducer ? &*reducer : nullptr;
    // 8-bit RGB and RGBA, the large pictures' usual kinds, are read by our own rows; a file they
    // find a fault in is read again by libpng from the start.
    const int type = png_get_color_type(reader.png, reader.info);
    if (!interlaced && png_get_bit_depth(reader.png, reader.info) == 8 &&
        (type == PNG_COLOR_TYPE_RGB_ALPHA || (type == PNG_COLOR_TYPE_RGB && !alpha))) {
        PngRows rows(bytes, reader.Offset(), size.width(), size.height(), alpha ? 4 : 3);
        const auto next = [&](uchar* row) {
            if (!rows.Next(row)) return false;
            if (alpha) Premultiply(row, size.width());
            return true;
        };
        if (FillRows(next, size, out, window, scratch, reducing)) return out;
        PngReader again(bytes);
        if (!ReadInfo(again, size) || !Decode(again, size, alpha, interlaced, out, full, window, scratch, reducing))
            return viaQt();
        return out;
    }
    if (!Decode(reader, size, alpha, interlaced, out, full, window, scratch, reducing)) return viaQt();
    return out;
}

}  // namespace vantrel

#endif  // VANTREL_HAVE_PNG
