#include "display/decoders/tiff_decoder.h"

#ifdef VANTREL_HAVE_TIFF

#include "display/decoders/area_reducer.h"
#include "display/decoders/kept_threads.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <latch>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Rows converted per call into libtiff: at least this many, in whole strips or rows of tiles.
constexpr int kChunkRows = 16;
// Pictures below this many pixels are read on the calling thread alone.
constexpr qint64 kBandedPixels = 256 * 1024;

// The bytes held in memory as libtiff's file: read, seek and map, never written.
struct MemoryFile {
    const QByteArray& bytes;
    toff_t at = 0;

    static tsize_t Read(thandle_t handle, tdata_t out, tsize_t length) {
        auto* file = static_cast<MemoryFile*>(handle);
        const toff_t size = toff_t(file->bytes.size());
        if (length <= 0 || file->at >= size) return 0;
        const toff_t count = std::min<toff_t>(toff_t(length), size - file->at);
        std::memcpy(out, file->bytes.constData() + file->at, count);
        file->at += count;
        return tsize_t(count);
    }
    static tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        auto* file = static_cast<MemoryFile*>(handle);
        const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? toff_t(file->bytes.size()) : 0;
        file->at = base + offset;
        return file->at;
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t handle) { return toff_t(static_cast<MemoryFile*>(handle)->bytes.size()); }
    static int Map(thandle_t handle, tdata_t* base, toff_t* size) {
        auto* file = static_cast<MemoryFile*>(handle);
        *base = const_cast<char*>(file->bytes.constData());
        *size = toff_t(file->bytes.size());
        return 1;
    }
    static void Unmap(thandle_t, tdata_t, toff_t) {}
};

int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One libtiff handle over the bytes, its messages kept quiet (a fault is a false result).
class TiffFile {
public:
    explicit TiffFile(const QByteArray& bytes) : file{bytes} {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
        // No single block beyond what a decode may take.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(DecodeMemoryBudget()));
        tif = TIFFClientOpenExt("picture", "r", &file, MemoryFile::Read, MemoryFile::Write, MemoryFile::Seek,
                                MemoryFile::Close, MemoryFile::Size, MemoryFile::Map, MemoryFile::Unmap, options);
        TIFFOpenOptionsFree(options);
    }
    ~TiffFile() {
        if (tif) TIFFClose(tif);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    TIFF* tif = nullptr;

private:
    MemoryFile file;
};

// What the rows of the first image are: its size, the rows libtiff decodes together (a strip or
// a row of tiles) and whether it has alpha. Invalid when libtiff cannot make 8-bit colour of it.
struct Layout {
    QSize size;
    int unit = 0;
    bool alpha = false;
    bool valid = false;
};

Layout ReadLayout(TIFF* tif) {
    Layout layout;
    if (!tif) return layout;
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message)) return layout;
    uint32_t width = 0, height = 0, unit = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return layout;
    if (width == 0 || height == 0 || width > uint32_t(INT_MAX) || height > uint32_t(INT_MAX)) return layout;
    if (TIFFIsTiled(tif) ? !TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit)
                         : !TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit))
        return layout;
    layout.size = QSize(int(width), int(height));
    layout.unit = int(std::clamp<uint32_t>(unit, 1, height));
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // As libtiff's conversion takes it: a marked alpha sample, or a fourth sample of RGB.
    layout.alpha = (extra > 0 && kinds && kinds[0] != EXTRASAMPLE_UNSPECIFIED) ||
                   (extra == 1 && photometric == PHOTOMETRIC_RGB && samples == 4);
    layout.valid = true;
    return layout;
}

// The rows of one band, from source row `first` on, as BGRA (premultiplied where there is alpha),
// converted by libtiff a chunk of whole strips or tile rows at a time.
class TiffRows {
public:
    TiffRows(const QByteArray& bytes, const Layout& layout, int first)
        : file(bytes),
          layout(layout),
          next(first),
          chunkRows((kChunkRows + layout.unit - 1) / layout.unit * layout.unit) {
        chunkRows = std::min(chunkRows, layout.size.height());
        chunkStart = chunkEnd = first / layout.unit * layout.unit;
        char message[1024];
        if (!file.tif || !TIFFRGBAImageBegin(&image, file.tif, 1, message)) return;
        begun = true;
        // The stored rows from the top, whatever the orientation tag says: turning is the caller's.
        image.orientation = ORIENTATION_TOPLEFT;
        image.req_orientation = ORIENTATION_TOPLEFT;
        chunk.resize(size_t(layout.size.width()) * size_t(chunkRows));
    }
    ~TiffRows() {
        if (begun) TIFFRGBAImageEnd(&image);
    }
    TiffRows(const TiffRows&) = delete;
    TiffRows& operator=(const TiffRows&) = delete;

    bool Next(uchar* out) {
        while (next >= chunkEnd)
            if (!Fill()) return false;
        const uint32_t* in = chunk.data() + size_t(next - chunkStart) * size_t(layout.size.width());
        for (int x = 0; x < layout.size.width(); ++x, out += 4) {
            // libtiff's R, G, B, A bytes to B, G, R, A.
            const uint32_t v = in[x];
            const uint32_t bgra = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu);
            std::memcpy(out, &bgra, 4);
        }
        ++next;
        return true;
    }

private:
    bool Fill() {
        if (!begun || chunkEnd >= layout.size.height()) return false;
        chunkStart = chunkEnd;
        const int rows = std::min(chunkRows, layout.size.height() - chunkStart);
        image.row_offset = chunkStart;
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, chunk.data(), uint32_t(layout.size.width()), uint32_t(rows))) {
            begun = false;
            TIFFRGBAImageEnd(&image);
            return false;
        }
        chunkEnd = chunkStart + rows;
        return true;
    }

    TiffFile file;
    const Layout& layout;
    TIFFRGBAImage image{};
    bool begun = false;
    int next;  // the next row handed out
    int chunkRows;
    int chunkStart = 0, chunkEnd = 0;  // the rows in `chunk`
    std::vector<uint32_t> chunk;
};

// Rows [first, end) of the target: from their source rows through a window when reduced, else
// straight into the target. False at a fault, and at each row once `stopAsked` says so.
template <typename StopAsked>
bool DecodeBand(const QByteArray& bytes, const Layout& layout, const AreaReducer* reducer, QImage& out, int first,
                int end, const StopAsked& stopAsked) {
    TiffRows rows(bytes, layout, reducer ? reducer->FirstSourceRow(first) : first);
    const auto next = [&](uchar* row) { return !stopAsked() && rows.Next(row); };
    if (!reducer) {
        for (int y = first; y < end; ++y)
            if (!next(out.scanLine(y))) return false;
        return true;
    }
    std::vector<uchar> window(reducer->StreamWindowBytes(first, end));
    std::vector<float> scratch;
    return reducer->ReduceStream(next, out.bits(), out.bytesPerLine(), first, end, window, scratch);
}

}  // namespace

QSize TiffDecoder::ReadSize(const QByteArray& bytes) const {
    TiffFile file(bytes);
    const Layout layout = ReadLayout(file.tif);
    return layout.valid ? layout.size : qt.ReadSize(bytes);
}

QImage TiffDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                 std::stop_token stop) const {
    if (stop.stop_requested()) return {};
    const auto viaQt = [&] { return qt.RenderPooled(bytes, natural, target, pool, stop); };
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) return viaQt();  // the BGRA bytes are RGB32 only there
    Layout layout;
    {
        TiffFile file(bytes);
        layout = ReadLayout(file.tif);
    }
    const QSize size = layout.size;
    if (!layout.valid || !IsRenderableSize(QSize(size.width(), std::min(size.height(), 2 * kChunkRows + layout.unit))))
        return viaQt();
    const QSize wanted = RasterTarget(target, size);
    if (wanted.isEmpty()) return {};
    const bool reduce = wanted != size;
    std::optional<AreaReducer> reducer;
    if (reduce) reducer.emplace(size, wanted);
    const int rows = wanted.height();
    const int units = (size.height() + layout.unit - 1) / layout.unit;
    const int bands = qint64(size.width()) * size.height() >= kBandedPixels ? std::clamp(units, 1, decodingThreads) : 1;
    // What the bands take beside the raster drawn: each a chunk of converted rows, libtiff's
    // decoded strip and a window of rows.
    const qint64 perBand = qint64(size.width()) * (2 * kChunkRows + 2 * layout.unit) * 4 +
                           (reducer ? qint64(reducer->StreamWindowBytes(0, rows)) : 0);
    if (qint64(wanted.width()) * rows * 4 + bands * perBand > DecodeMemoryBudget()) return {};

    QImage out = pool.Take(wanted, layout.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull()) return {};
    pool.Clear();
    const AreaReducer* const reducing = reducer ? &*reducer : nullptr;
    // A band that fails or sees the stop ends the others at their next row.
    std::atomic<bool> failed{false};
    const auto stopAsked = [&] {
        if (stepHook) stepHook();
        return failed.load(std::memory_order_relaxed) || stop.stop_requested();
    };
    std::latch done(bands - 1);
    const auto band = [&](int k) {
        if (!DecodeBand(bytes, layout, reducing, out, rows * k / bands, rows * (k + 1) / bands, stopAsked))
            failed = true;
    };
    for (int k = 1; k < bands; ++k) {
        const bool started = KeptThreads::Instance().Run([&, k] {
            band(k);
            done.count_down();
        });
        if (!started) {  // no thread to be had: the band is read here
            band(k);
            done.count_down();
        }
    }
    band(0);
    done.wait();
    if (!failed) return out;
    if (stop.stop_requested()) {
        pool.Recycle(std::move(out));  // for the next picture; no other reader is tried
        return {};
    }
    return viaQt();
}

}  // namespace vantrel

#endif  // VANTREL_HAVE_TIFF
