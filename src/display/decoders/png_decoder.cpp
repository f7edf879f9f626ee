#include "display/decoders/png_decoder.h"

#ifdef VANTREL_HAVE_PNG

#include "display/decoders/area_reducer.h"
#include "display/decoders/kept_threads.h"
#include "display/decoders/png_rows.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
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

// The samples our own rows read for this file, with its palette when it has one (indices past it
// opaque black, as libpng shows them); none for the kinds left to libpng. Called after png_read_info.
std::optional<PngSamples> OwnRowsSamples(png_structp png, png_infop info, std::array<QRgb, 256>& palette) {
    if (png_get_bit_depth(png, info) != 8) return std::nullopt;
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_RGB_ALPHA: return PngSamples::Rgba;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return PngSamples::GreyAlpha;
        case PNG_COLOR_TYPE_RGB: return trns ? std::nullopt : std::optional(PngSamples::Rgb);
        case PNG_COLOR_TYPE_GRAY: return trns ? std::nullopt : std::optional(PngSamples::Grey);
        case PNG_COLOR_TYPE_PALETTE: {
            png_colorp colours = nullptr;
            int count = 0;
            if (!png_get_PLTE(png, info, &colours, &count)) return std::nullopt;
            png_bytep alphas = nullptr;
            int alphaCount = 0;
            if (trns) png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
            palette.fill(qRgb(0, 0, 0));
            for (int k = 0; k < std::min(count, 256); ++k)
                palette[size_t(k)] =
                    qRgba(colours[k].red, colours[k].green, colours[k].blue, k < alphaCount ? alphas[k] : 0xFF);
            return PngSamples::Palette;
        }
        default: return std::nullopt;
    }
}

// Looked at at each row: the test hook, then the stop.
struct StopCheck {
    const std::stop_token& stop;
    const std::function<void()>& step;
    bool operator()() const {
        if (step) step();
        return stop.stop_requested();
    }
};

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

// As AreaReducer::ReduceStream, with each band of target rows reduced on a kept thread while the
// rows of the next band come in on this one: the rows pass through two windows in turn, the rows
// two bands share copied from one to the other. Falls back to ReduceStream when no thread can be
// had. False when `next` fails. Never called within libpng's setjmp frame.
template <typename NextRow>
bool ReduceBeside(const AreaReducer& reducer, NextRow&& next, int sourceWidth, QImage& out, std::vector<uchar>& window,
                  std::vector<float>& scratch) {
    const int bands = (out.height() + AreaReducer::kStreamBandRows - 1) / AreaReducer::kStreamBandRows;
    const size_t stride = size_t(sourceWidth) * 4;
    std::vector<uchar> windows[2];
    windows[0] = std::move(window);
    windows[1].resize(windows[0].size());
    const auto bandRows = [&](int band, int& first, int& end) {
        first = band * AreaReducer::kStreamBandRows;
        end = std::min(out.height(), first + AreaReducer::kStreamBandRows);
    };
    // Taken here: bits() on the other thread could detach the image there.
    uchar* const bits = out.bits();
    const qsizetype bytesPerLine = out.bytesPerLine();
    std::mutex mutex;
    std::condition_variable changed;
    int handed = 0, reduced = 0;  // bands handed over to the reducing thread, and made by it
    bool stop = false, running = true;
    const auto reduce = [&] {
        std::vector<float> own;
        for (int band = 0; band < bands; ++band) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return handed > band || stop; });
                if (handed <= band) break;
            }
            int first, end;
            bandRows(band, first, end);
            reducer.Reduce(windows[band % 2].data(), qsizetype(stride), bits, bytesPerLine, first, end, own,
                           reducer.FirstSourceRow(first));
            std::lock_guard lock(mutex);
            reduced = band + 1;
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        running = false;
        changed.notify_all();
    };
    if (!KeptThreads::Instance().Run(reduce)) {
        window = std::move(windows[0]);
        return reducer.ReduceStream(next, out.bits(), out.bytesPerLine(), 0, out.height(), window, scratch);
    }
    bool ok = true;
    int previousFrom = 0, previousTo = 0;
    for (int band = 0; band < bands && ok; ++band) {
        int first, end;
        bandRows(band, first, end);
        const int from = reducer.FirstSourceRow(first), to = reducer.SourceRowsFor(end);
        {
            // The window two bands back must be made before it is filled again.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return reduced >= band - 1; });
        }
        uchar* into = windows[band % 2].data();
        // The rows this band shares with the one before: the reducing thread only reads them there.
        const int kept = band > 0 ? std::max(0, previousTo - from) : 0;
        if (kept > 0)
            std::memcpy(into, windows[(band + 1) % 2].data() + size_t(from - previousFrom) * stride,
                        size_t(kept) * stride);
        for (int y = from + kept; y < to && ok; ++y) ok = next(into + size_t(y - from) * stride);
        previousFrom = from;
        previousTo = to;
        std::lock_guard lock(mutex);
        if (ok) handed = band + 1;
        changed.notify_all();
    }
    std::unique_lock lock(mutex);
    stop = true;
    changed.notify_all();
    changed.wait(lock, [&] { return !running; });
    window = std::move(windows[0]);  // the caller's again, for libpng's reading after a fault
    return ok;
}

// The decode itself: false when libpng gave up or the stop was asked for. Every object it uses
// lives outside the setjmp frame's reach (in `out`, `full` and `window`, made by the caller), so a
// jump skips no destructor.
bool Decode(PngReader& reader, QSize size, bool alpha, bool interlaced, QImage& out, QImage& full,
            std::vector<uchar>& window, std::vector<float>& scratch, const AreaReducer* reducer,
            const StopCheck& stopAsked) {
    png_structp png = reader.png;
    // In memory, not in a register that a jump back may have clobbered.
    const volatile bool adam7 = interlaced;
    if (setjmp(png_jmpbuf(png))) return false;
    SetBgra(png, reader.info);
    if (adam7) {
        // Whole, then reduced: Adam7 passes fill every row more than once.
        QImage& raster = reducer ? full : out;
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, reader.info);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < size.height(); ++y) {
                if (stopAsked()) return false;
                png_read_row(png, raster.scanLine(y), nullptr);
            }
        if (alpha)
            for (int y = 0; y < size.height(); ++y) PremultiplyRow(raster.scanLine(y), size.width());
        if (reducer)
            reducer->Reduce(full.constBits(), full.bytesPerLine(), out.bits(), out.bytesPerLine(), 0, out.height(),
                            scratch);
        return true;
    }
    png_read_update_info(png, reader.info);
    const auto next = [&](uchar* row) {
        if (stopAsked()) return false;
        png_read_row(png, row, nullptr);
        if (alpha) PremultiplyRow(row, size.width());
        return true;
    };
    return FillRows(next, size, out, window, scratch, reducer);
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

QImage PngDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                std::stop_token stop) const {
    if (stop.stop_requested()) return {};
    const auto viaQt = [&] { return qt.RenderPooled(bytes, natural, target, pool, stop); };
    const StopCheck stopAsked{stop, stepHook};
    // Stopped: the raster drawn goes back, and no other reader is tried.
    const auto stopped = [&](QImage& raster) {
        if (!stop.stop_requested()) return false;
        pool.Recycle(std::move(raster));
        return true;
    };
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
    // 8-bit samples without a transparent colour value, the large pictures' usual kinds, are read
    // by our own rows; a file they find a fault in is read again by libpng from the start.
    std::array<QRgb, 256> palette;
    const std::optional<PngSamples> samples =
        interlaced ? std::nullopt : OwnRowsSamples(reader.png, reader.info, palette);
    if (samples) {
        PngRows rows(bytes, reader.Offset(), size.width(), size.height(), *samples,
                     *samples == PngSamples::Palette ? palette.data() : nullptr);
        const auto next = [&](uchar* row) { return !stopAsked() && rows.Next(row); };
        // Rows read on threads of their own are reduced on another one beside them.
        if (reducing && rows.Pipelined() ? ReduceBeside(*reducing, next, size.width(), out, window, scratch)
                                         : FillRows(next, size, out, window, scratch, reducing))
            return out;
        if (stopped(out)) return {};
        PngReader again(bytes);
        if (!ReadInfo(again, size) ||
            !Decode(again, size, alpha, interlaced, out, full, window, scratch, reducing, stopAsked))
            return stopped(out) ? QImage() : viaQt();
        return out;
    }
    if (!Decode(reader, size, alpha, interlaced, out, full, window, scratch, reducing, stopAsked))
        return stopped(out) ? QImage() : viaQt();
    return out;
}

}  // namespace vantrel

#endif  // VANTREL_HAVE_PNG
