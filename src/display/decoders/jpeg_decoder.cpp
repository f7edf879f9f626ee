#include "display/decoders/jpeg_decoder.h"

#include "display/decoders/area_reducer.h"
#include "display/decoders/jpeg_reader.h"
#include "display/decoders/kept_threads.h"
#include "display/decoders/raster_pool.h"
#include "display/decoders/render_limits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <latch>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel {

namespace {

// Reductions by at least 3/2 on both sides decode with the fast IDCT and plain chroma.
constexpr int kFastRatioNumerator = 3, kFastRatioDenominator = 2;
// Rows decoded between two hand-overs to the reducing threads, and target rows per reducing task.
constexpr int kDecodeChunkRows = 16;
constexpr int kBandRows = 16;
// Pictures below this many decoded pixels are decoded from the top on the calling thread alone:
// for them a thread costs more than it saves.
constexpr qint64 kBandedPixels = 256 * 1024;
// Each band is this much the height of the one above it: passing over a row costs about half of
// decoding it, so with this ratio all bands take about equally long.
constexpr double kBandRatio = 0.5;
// Threads that only reduce, beside the decoding ones, for targets of at least kHelpedPixels: with
// them the rows are reduced as they come, and a 1920 x 1080 picture drawn at 1877 x 1056 is ready
// about when its decode ends (more than 4 gained nothing measurable).
constexpr int kReducingHelpers = 4;
constexpr qint64 kHelpedPixels = 256 * 1024;

// The size libjpeg makes at 1/denominator: each side rounded up.
QSize ScaledSize(QSize natural, int denominator) {
    return {(natural.width() + denominator - 1) / denominator, (natural.height() + denominator - 1) / denominator};
}

// The largest denominator whose output still covers `wanted`; when none that may be allocated
// does, the one with the largest output that may.
int ChooseDenominator(QSize natural, QSize wanted) {
    constexpr std::array<int, 4> kDenominators = {8, 4, 2, 1};
    int fallback = 0;
    for (int denominator : kDenominators) {
        const QSize scaled = ScaledSize(natural, denominator);
        if (!IsRenderableSize(scaled)) break;
        fallback = denominator;
        if (scaled.width() >= wanted.width() && scaled.height() >= wanted.height()) return denominator;
    }
    return fallback;
}

// CMYK as Adobe's writers store it (inverted), to RGB32 in place; the same arithmetic as Qt's
// reader, with or without the Adobe marker.
void CmykToRgb32(uchar* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) {
        const int c = row[0], m = row[1], y = row[2], k = row[3];
        const QRgb rgb = qRgb(k * c / 255, k * m / 255, k * y / 255);
        std::memcpy(row, &rgb, sizeof rgb);
    }
}

// Band starts for `bands` bands over `height` rows, on whole row groups: bands + 1 values from 0
// to height, each band non-empty.
std::vector<int> BandStarts(int height, int group, int bands) {
    const int groups = (height + group - 1) / group;
    bands = std::clamp(bands, 1, groups);
    double total = 0;
    for (int k = 0; k < bands; ++k) total += std::pow(kBandRatio, k);
    std::vector<int> starts{0};
    double share = 0;
    for (int k = 1; k < bands; ++k) {
        share += std::pow(kBandRatio, k - 1) / total;
        const int at =
            std::clamp(static_cast<int>(std::lround(share * groups)), starts.back() / group + 1, groups - (bands - k));
        starts.push_back(at * group);
    }
    starts.push_back(height);
    return starts;
}

// One decode into `decoded` (at the scale the first reader was started at) in bands, each band
// on its own thread with its own reader, and, when `reduced` is given, its reduction as the rows
// come: a band of target rows is made as soon as the source rows it covers are there, by whichever
// thread is free.
class BandedDecode {
public:
    BandedDecode(const QByteArray& bytes, int denominator, bool fast, QImage& decoded, QImage* reduced)
        : bytes(bytes), denominator(denominator), fast(fast), width(decoded.width()) {
        rows.resize(static_cast<size_t>(decoded.height()));
        for (int y = 0; y < decoded.height(); ++y) rows[static_cast<size_t>(y)] = decoded.scanLine(y);
        if (reduced) {
            reducer.emplace(decoded.size(), reduced->size());
            source = decoded.constBits();
            sourceStride = decoded.bytesPerLine();
            target = reduced->bits();
            targetStride = reduced->bytesPerLine();
            targetBands = (reduced->height() + kBandRows - 1) / kBandRows;
            targetHeight = reduced->height();
            taken = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(targetBands));
            for (int band = 0; band < targetBands; ++band) taken[band].store(false, std::memory_order_relaxed);
        }
    }

    // `first` is started at the scale and decodes the top band on this thread.
    bool Run(JpegReader& first, int bands, int helpers) {
        starts = BandStarts(static_cast<int>(rows.size()), std::max(1, first.RowsPerGroup()), bands);
        bands = static_cast<int>(starts.size()) - 1;
        progress = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(bands));
        for (int k = 0; k < bands; ++k) progress[k].store(starts[k], std::memory_order_relaxed);

        std::latch done(bands + helpers - 1);
        for (int k = 1; k < bands + helpers; ++k) {
            const bool started = KeptThreads::Instance().Run([this, k, bands, &done] {
                if (k < bands) DecodeOwnBand(k, bands);
                Reduce();
                done.count_down();
            });
            if (!started) {
                // No thread to be had: its band cannot be decoded, its reduction is left to others.
                if (k < bands) Fail();
                done.count_down();
            }
        }
        DecodeBand(first, 0, bands);
        Reduce();
        done.wait();
        return !failed.load();
    }

private:
    void DecodeOwnBand(int band, int bands) {
        JpegReader reader(bytes);
        if (!reader.ReadHeader() || !reader.Start(denominator, fast) ||
            reader.OutputSize() != QSize(width, static_cast<int>(rows.size())) || !reader.SkipRows(starts[band])) {
            Fail();
            return;
        }
        DecodeBand(reader, band, bands);
    }

    void DecodeBand(JpegReader& reader, int band, int bands) {
        const int end = starts[band + 1];
        while (!failed.load(std::memory_order_relaxed) && reader.RowsRead() < end) {
            const int from = reader.RowsRead();
            if (!reader.ReadRows(rows.data(), std::min(end, from + kDecodeChunkRows))) return Fail();
            if (reader.IsCmyk())
                for (int y = from; y < reader.RowsRead(); ++y) CmykToRgb32(rows[static_cast<size_t>(y)], width);
            progress[band].store(reader.RowsRead(), std::memory_order_release);
            Publish();
        }
        // Only the bottom band reads on to the end marker, as a complete decode does.
        if (band == bands - 1 && !failed.load() && !reader.Finish()) Fail();
    }

    void Fail() {
        failed.store(true);
        Publish();
    }

    void Publish() {
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
    }

    // Whether source rows [from, end) are decoded.
    bool Decoded(int from, int end) const {
        for (size_t k = 0; k + 1 < starts.size(); ++k) {
            if (from >= starts[k + 1] || end <= starts[k]) continue;
            if (progress[k].load(std::memory_order_acquire) < std::min(end, starts[k + 1])) return false;
        }
        return true;
    }

    // Makes bands of target rows until every one is taken, each as soon as the source rows it reads
    // are decoded, in whatever order the decoding bands finish them: the rows of the lower bands are
    // reduced while the top band is still decoding, and while they are still in the shared cache.
    void Reduce() {
        if (!reducer) return;
        std::vector<float> scratch;
        for (;;) {
            const int seen = generation.load(std::memory_order_acquire);
            if (failed.load()) return;
            bool open = false, made = false;  // a band not taken yet, a band made by this look
            for (int band = firstOpen.load(std::memory_order_relaxed); band < targetBands; ++band) {
                if (taken[band].load(std::memory_order_relaxed)) continue;
                const int first = band * kBandRows;
                const int end = std::min(targetHeight, first + kBandRows);
                if (!Decoded(reducer->FirstSourceRow(first), reducer->SourceRowsFor(end))) {
                    open = true;
                    continue;
                }
                if (taken[band].exchange(true)) continue;
                reducer->Reduce(source, sourceStride, target, targetStride, first, end, scratch);
                made = true;
            }
            // The bands above the first open one are all taken: later looks start there.
            int from = firstOpen.load(std::memory_order_relaxed);
            while (from < targetBands && taken[from].load(std::memory_order_relaxed))
                firstOpen.compare_exchange_weak(from, from + 1, std::memory_order_relaxed);
            if (!open) return;
            // A band decoded after the look moved the generation on: the wait ends at once.
            if (!made) generation.wait(seen, std::memory_order_acquire);
        }
    }

    const QByteArray& bytes;
    const int denominator;
    const bool fast;
    const int width;
    std::vector<uchar*> rows;                      // every row of the decoded image
    std::vector<int> starts;                       // band k is rows [starts[k], starts[k + 1])
    std::unique_ptr<std::atomic<int>[]> progress;  // per band: the rows above this one are decoded
    std::atomic<int> generation{0};                // moves on at each band's progress and at failure
    std::atomic<bool> failed{false};

    std::optional<AreaReducer> reducer;
    const uchar* source = nullptr;
    qsizetype sourceStride = 0;
    uchar* target = nullptr;
    qsizetype targetStride = 0;
    int targetBands = 0;
    int targetHeight = 0;
    std::unique_ptr<std::atomic<bool>[]> taken;  // per band of target rows: a thread makes it
    std::atomic<int> firstOpen{0};               // the bands above this one are all taken
};

}  // namespace

QSize JpegDecoder::ReadSize(const QByteArray& bytes) const {
    JpegReader reader(bytes);
    if (!reader.ReadHeader()) return {};
    const QSize size = reader.NaturalSize();
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QImage JpegDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                 std::stop_token stop) const {
    if (stop.stop_requested()) return {};
    JpegReader reader(bytes);
    if (!reader.ReadHeader()) return {};
    natural = reader.NaturalSize();  // the header is the authority on its own frame
    if (natural.isEmpty()) return {};
    QSize wanted = RasterTarget(target, natural);
    if (wanted.isEmpty()) return {};
    const int denominator = ChooseDenominator(natural, wanted);
    if (denominator == 0) return {};
    const QSize scaled = ScaledSize(natural, denominator);
    wanted = wanted.boundedTo(scaled);
    const bool reduce = scaled != wanted;
    // The fast IDCT and plain chroma only where the reduction averages their errors away; a
    // picture shrunk a little is all but the decode itself.
    const bool fast = reduce && scaled.width() * kFastRatioDenominator >= wanted.width() * kFastRatioNumerator &&
                      scaled.height() * kFastRatioDenominator >= wanted.height() * kFastRatioNumerator;
    if (!reader.Start(denominator, fast) || reader.OutputSize() != scaled) return {};

    // Every pixel of both is written below: the decode fills each row, the reduction each target row.
    // The raster drawn is taken first, as a miss lets go of the oldest kept raster and the one kept
    // most often is the last picture's raster drawn.
    QImage reduced;
    if (reduce) {
        reduced = pool.Take(wanted, QImage::Format_RGB32);
        if (reduced.isNull()) return {};
    }
    QImage decoded = pool.Take(scaled, QImage::Format_RGB32);
    if (decoded.isNull()) return {};
    pool.Clear();  // what an earlier picture left and this one does not use
    const bool large = qint64(scaled.width()) * scaled.height() >= kBandedPixels;
    const int bands = large && reader.IsSingleScan() ? decodingThreads : 1;
    const int helpers = reduce && qint64(wanted.width()) * wanted.height() >= kHelpedPixels ? kReducingHelpers : 0;
    BandedDecode decode(bytes, denominator, fast, decoded, reduce ? &reduced : nullptr);
    if (!decode.Run(reader, bands, helpers)) return {};
    if (!reduce) return decoded;
    pool.Recycle(std::move(decoded));
    return reduced;
}

}  // namespace vantrel
