#include "display/decoders/jpeg_decoder.h"

#include "display/decoders/area_reducer.h"
#include "display/decoders/jpeg_reader.h"
#include "display/decoders/jpeg_streams.h"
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
#include <utility>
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

// libjpeg's YCbCr to RGB arithmetic (16 fraction bits, rounded by the tables), so that rows joined
// from component streams come out exactly as libjpeg's own conversion makes them.
class YccTables {
public:
    YccTables() {
        constexpr int kBits = 16;
        constexpr qint64 kHalf = qint64(1) << (kBits - 1);
        const auto fix = [](double x) { return static_cast<qint64>(x * (qint64(1) << kBits) + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const qint64 x = i - 128;
            crRed[i] = static_cast<int>((fix(1.40200) * x + kHalf) >> kBits);
            cbBlue[i] = static_cast<int>((fix(1.77200) * x + kHalf) >> kBits);
            crGreen[i] = -fix(0.71414) * x;
            cbGreen[i] = -fix(0.34414) * x + kHalf;
        }
    }

    // One row of Y, Cb and Cr samples to RGB32.
    void ToRgb32(const uchar* y, const uchar* cb, const uchar* cr, int width, uchar* out) const {
        constexpr int kBits = 16;
        const auto limit = [](int v) { return static_cast<uchar>(std::clamp(v, 0, 255)); };
        for (int x = 0; x < width; ++x, out += 4) {
            const int luma = y[x], blue = cb[x], red = cr[x];
            const QRgb rgb =
                qRgb(limit(luma + crRed[red]), limit(luma + static_cast<int>((cbGreen[blue] + crGreen[red]) >> kBits)),
                     limit(luma + cbBlue[blue]));
            std::memcpy(out, &rgb, sizeof rgb);
        }
    }

private:
    std::array<int, 256> crRed{}, cbBlue{};
    std::array<qint64, 256> crGreen{}, cbGreen{};
};

const YccTables& Ycc() {
    static const YccTables tables;
    return tables;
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
// on its own thread with its own reader, or from three component streams on three threads, and,
// when `reduced` is given, its reduction as the rows come: a band of target rows is made as soon as
// the source rows it covers are there, by whichever thread is free. From component streams each
// stream fills a plane of its component's samples, and every band of kBandRows rows is joined into
// RGB32 by whichever thread is free once all three planes hold it.
class BandedDecode {
public:
    BandedDecode(const QByteArray& bytes, int denominator, bool fast, QImage& decoded, QImage* reduced,
                 std::stop_token stop, const std::function<void()>& step, CoefficientBlockPool& blockPool)
        : bytes(bytes),
          denominator(denominator),
          fast(fast),
          width(decoded.width()),
          stop(std::move(stop)),
          step(step),
          blockPool(blockPool) {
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

    // Decodes from `streams` (Y, Cb, Cr; Y on this thread), with `helpers` more threads reducing.
    // The last stage of each stream makes its rows; the stages before it each run on a thread of
    // their own.
    bool RunStreams(const ComponentStreams& streams, int helpers) {
        const int height = static_cast<int>(rows.size());
        const size_t plane = size_t(width) * size_t(height);
        planes.reset(new (std::nothrow) uchar[plane * 3]);
        if (!planes) return false;
        int earlier = 0;  // stages before the last of each stream
        for (int k = 0; k < 3; ++k) {
            streamRows[k].store(0, std::memory_order_relaxed);
            planeRows[k].resize(size_t(height));
            for (int y = 0; y < height; ++y) planeRows[k][size_t(y)] = planes.get() + plane * k + size_t(width) * y;
            const int stages = static_cast<int>(streams[size_t(k)].size());
            if (stages == 0) return false;
            pipelines[size_t(k)] = std::make_unique<JpegStagePipeline>(stages, stop, k, blockPool);
            earlier += stages - 1;
        }
        joinBands = (height + kBandRows - 1) / kBandRows;
        joined = std::make_unique<std::atomic<int>[]>(size_t(joinBands));
        for (int band = 0; band < joinBands; ++band) joined[band].store(kOpen, std::memory_order_relaxed);
        // Every band of `decoded` counts as one band whose rows are there once they are joined.
        starts = {0, height};
        progress = std::make_unique<std::atomic<int>[]>(1);
        progress[0].store(0, std::memory_order_relaxed);

        std::latch done(2 + helpers + earlier);
        for (int k = 0; k < 3; ++k) {
            const std::vector<JpegStage>& stages = streams[size_t(k)];
            for (int stage = 0; stage + 1 < static_cast<int>(stages.size()); ++stage) {
                const bool started = KeptThreads::Instance().Run([this, k, stage, &stages, &done] {
                    ConsumeStage(k, stage, stages[size_t(stage)]);
                    done.count_down();
                });
                if (!started) {
                    Fail();
                    done.count_down();
                }
            }
        }
        for (int k = 1; k < 3 + helpers; ++k) {
            const bool started = KeptThreads::Instance().Run([this, k, &streams, &done] {
                if (k < 3) DecodeStream(k, streams[size_t(k)]);
                Reduce();
                done.count_down();
            });
            if (!started) {
                if (k < 3) Fail();
                done.count_down();
            }
        }
        DecodeStream(0, streams[0]);
        Reduce();
        done.wait();
        return !failed.load();
    }

    // Decodes a frame of one component from its `stages`: the stages but the last on threads of
    // their own, the last making the rows on this thread, with `helpers` more threads reducing.
    bool RunStages(const std::vector<JpegStage>& stages, int helpers) {
        const int count = static_cast<int>(stages.size());
        pipelines[0] = std::make_unique<JpegStagePipeline>(count, stop, 0, blockPool);
        std::latch earlier(count - 1);
        for (int stage = 0; stage + 1 < count; ++stage) {
            const bool started = KeptThreads::Instance().Run([this, stage, &stages, &earlier] {
                ConsumeStage(0, stage, stages[size_t(stage)]);
                earlier.count_down();
            });
            if (!started) {
                Fail();
                earlier.count_down();
            }
        }
        bool done = false;
        {
            JpegReader last(bytes, stages.back().pieces, stop, step,
                            {pipelines[0].get(), count - 1, stages.back().scans});
            if (last.ReadHeader() && last.Start(denominator, fast) &&
                last.OutputSize() == QSize(width, static_cast<int>(rows.size()))) {
                done = Run(last, 1, helpers);
            } else {
                Fail();
            }
        }
        earlier.wait();
        return done && !failed.load();
    }

private:
    static constexpr int kOpen = 0, kJoining = 1, kJoined = 2;

    // A stage of component k's stream but its last: its scans into the stream's coefficients.
    void ConsumeStage(int component, int stage, const JpegStage& part) {
        JpegStagePipeline& pipeline = *pipelines[size_t(component)];
        JpegReader reader(bytes, part.pieces, stop, step, {&pipeline, stage, part.scans});
        if (!reader.ReadHeader() || !reader.ConsumeScans()) Fail();
    }

    // Component k's stream into plane k, by its last stage: Y alone from the first, Cb or Cr out of
    // three samples from the others.
    void DecodeStream(int component, const std::vector<JpegStage>& stages) {
        const JpegStage& last = stages.back();
        JpegReader reader(bytes, last.pieces, stop, step,
                          {pipelines[size_t(component)].get(), static_cast<int>(stages.size()) - 1, last.scans});
        const int height = static_cast<int>(rows.size());
        constexpr JpegReader::Samples kSamples[] = {JpegReader::Samples::kLuma, JpegReader::Samples::kBlueChroma,
                                                    JpegReader::Samples::kRedChroma};
        const JpegReader::Samples samples = kSamples[component];
        if (!reader.ReadHeader() || !reader.Start(denominator, fast, samples) ||
            reader.OutputSize() != QSize(width, height)) {
            Fail();
            return;
        }
        std::vector<uchar> chunk;
        std::vector<uchar*> chunkRows;
        if (component > 0) {
            // Row y of the stream goes to row y % kDecodeChunkRows of `chunk`: the reads start on
            // multiples of kDecodeChunkRows.
            chunk.resize(size_t(width) * 3 * kDecodeChunkRows);
            chunkRows.resize(size_t(height));
            for (int y = 0; y < height; ++y)
                chunkRows[size_t(y)] = chunk.data() + size_t(width) * 3 * size_t(y % kDecodeChunkRows);
        }
        while (!failed.load(std::memory_order_relaxed) && reader.RowsRead() < height) {
            const int from = reader.RowsRead();
            const int end = std::min(height, from + kDecodeChunkRows);
            if (!reader.ReadRows(component == 0 ? planeRows[0].data() : chunkRows.data(), end)) return Fail();
            if (component > 0) {
                for (int y = from; y < end; ++y) {
                    const uchar* in = chunkRows[size_t(y)] + component;
                    uchar* out = planeRows[component][size_t(y)];
                    for (int x = 0; x < width; ++x) out[x] = in[3 * x];
                }
            }
            streamRows[component].store(end, std::memory_order_release);
            Publish();
        }
        if (!failed.load() && !reader.Finish()) Fail();
    }

    // Joins every band whose planes are all there and no thread has taken; true when a band is
    // still to be joined after this look.
    bool Join() {
        const int height = static_cast<int>(rows.size());
        int there = height;
        for (const auto& component : streamRows) there = std::min(there, component.load(std::memory_order_acquire));
        bool open = false;
        for (int band = firstJoin.load(std::memory_order_relaxed); band < joinBands; ++band) {
            const int first = band * kBandRows, end = std::min(height, first + kBandRows);
            if (joined[band].load(std::memory_order_acquire) != kOpen) continue;
            if (end > there) {
                open = true;
                break;  // the bands below are not there either
            }
            int expected = kOpen;
            if (!joined[band].compare_exchange_strong(expected, kJoining)) continue;
            for (int y = first; y < end; ++y)
                Ycc().ToRgb32(planeRows[0][size_t(y)], planeRows[1][size_t(y)], planeRows[2][size_t(y)], width,
                              rows[size_t(y)]);
            joined[band].store(kJoined, std::memory_order_release);
            Publish();
        }
        int from = firstJoin.load(std::memory_order_relaxed);
        while (from < joinBands && joined[from].load(std::memory_order_acquire) == kJoined)
            firstJoin.compare_exchange_weak(from, from + 1, std::memory_order_relaxed);
        // Bands taken but not yet joined by another thread: that thread publishes when it is done.
        for (int band = firstJoin.load(std::memory_order_relaxed); band < joinBands && !open; ++band)
            if (joined[band].load(std::memory_order_acquire) != kJoined) open = true;
        return open;
    }

    // Whether rows [from, end) are joined.
    bool Joined(int from, int end) const {
        for (int band = from / kBandRows; band * kBandRows < end; ++band)
            if (joined[band].load(std::memory_order_acquire) != kJoined) return false;
        return true;
    }

    void DecodeOwnBand(int band, int bands) {
        JpegReader reader(bytes, stop, step);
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
        for (const auto& pipeline : pipelines)
            if (pipeline) pipeline->Abort();  // no stage waits for one that gave up
        Publish();
    }

    void Publish() {
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
    }

    // Whether source rows [from, end) are decoded.
    bool Decoded(int from, int end) const {
        if (planes) return Joined(from, end);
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
        if (!reducer && !planes) return;
        std::vector<float> scratch;
        for (;;) {
            const int seen = generation.load(std::memory_order_acquire);
            if (failed.load()) return;
            bool open = planes && Join();  // a band not taken yet
            if (!reducer) {
                if (!open) return;
                generation.wait(seen, std::memory_order_acquire);
                continue;
            }
            bool made = false;  // a band made by this look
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
    const std::stop_token stop;
    const std::function<void()>& step;
    CoefficientBlockPool& blockPool;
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

    // From component streams: the planes Y, Cb, Cr, the rows each stream has made, and per band of
    // kBandRows rows whether it is joined into `decoded`.
    std::unique_ptr<uchar[]> planes;
    std::array<std::vector<uchar*>, 3> planeRows;
    std::array<std::atomic<int>, 3> streamRows{};
    std::array<std::unique_ptr<JpegStagePipeline>, 3> pipelines;  // per stream, made before any thread
    int joinBands = 0;
    std::unique_ptr<std::atomic<int>[]> joined;
    std::atomic<int> firstJoin{0};  // the bands above this one are all joined
};

}  // namespace

std::optional<ComponentStreams> JpegDecoder::ComponentStreamsFor(const QByteArray& bytes, const JpegReader& reader,
                                                                 QSize scaled) const {
    if (decodingThreads < 3 || reader.IsSingleScan() || !reader.IsYCbCr()) return {};
    // Each stream keeps all the frame's coefficients, and the planes hold three bytes a pixel.
    const qint64 need = 3 * reader.CoefficientBytes() + 3 * qint64(scaled.width()) * scaled.height();
    if (need > DecodeMemoryBudget() / 2) return {};
    return SplitComponentStreams(bytes, stageThreads);
}

std::optional<std::vector<JpegStage>> JpegDecoder::ScanStagesFor(const QByteArray& bytes,
                                                                 const JpegReader& reader) const {
    // The stages share the one coefficient buffer a one-stream decode has.
    if (decodingThreads < 2 || reader.IsSingleScan()) return {};
    std::optional<std::vector<JpegStage>> stages = SplitScanStages(bytes, stageThreads);
    if (!stages || stages->size() < 2) return {};
    return stages;
}

JpegDecoder::Split JpegDecoder::SplitFor(const QByteArray& bytes, QSize target) const {
    JpegReader reader(bytes);
    if (!reader.ReadHeader() || reader.NaturalSize().isEmpty()) return Split::kOneStream;
    const QSize wanted = RasterTarget(target, reader.NaturalSize());
    if (wanted.isEmpty()) return Split::kOneStream;
    const int denominator = ChooseDenominator(reader.NaturalSize(), wanted);
    if (denominator == 0) return Split::kOneStream;
    const QSize scaled = ScaledSize(reader.NaturalSize(), denominator);
    if (qint64(scaled.width()) * scaled.height() < kBandedPixels) return Split::kOneStream;
    if (ComponentStreamsFor(bytes, reader, scaled)) return Split::kComponentStreams;
    return ScanStagesFor(bytes, reader) ? Split::kScanStages : Split::kOneStream;
}

QSize JpegDecoder::ReadSize(const QByteArray& bytes) const {
    JpegReader reader(bytes);
    if (!reader.ReadHeader()) return {};
    const QSize size = reader.NaturalSize();
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QImage JpegDecoder::RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                                 std::stop_token stop) const {
    // The stop is looked at by each reader (this one's input passes included).
    JpegReader reader(bytes, stop, stepHook);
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
    const bool large = qint64(scaled.width()) * scaled.height() >= kBandedPixels;
    const std::optional<ComponentStreams> streams =
        large ? ComponentStreamsFor(bytes, reader, scaled) : std::optional<ComponentStreams>();
    const std::optional<std::vector<JpegStage>> stages =
        large && !streams ? ScanStagesFor(bytes, reader) : std::optional<std::vector<JpegStage>>();
    if (!streams && !stages && (!reader.Start(denominator, fast) || reader.OutputSize() != scaled)) return {};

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
    const int bands = large && reader.IsSingleScan() ? decodingThreads : 1;
    const int helpers = reduce && qint64(wanted.width()) * wanted.height() >= kHelpedPixels ? kReducingHelpers : 0;
    bool done = false;
    if (streams || stages) {
        // A split that fails leaves the picture to the one-stream decode, which says what it holds;
        // a stop ends it.
        BandedDecode split(bytes, denominator, fast, decoded, reduce ? &reduced : nullptr, stop, stepHook, *blockPool);
        done = streams ? split.RunStreams(*streams, helpers) : split.RunStages(*stages, helpers);
        if (!done && (stop.stop_requested() || !reader.Start(denominator, fast) || reader.OutputSize() != scaled)) {
            pool.Recycle(std::move(decoded));
            pool.Recycle(std::move(reduced));
            return {};
        }
    }
    if (!done) {
        BandedDecode decode(bytes, denominator, fast, decoded, reduce ? &reduced : nullptr, stop, stepHook, *blockPool);
        if (!decode.Run(reader, bands, helpers)) {
            // Stopped or failed: the rasters serve the next picture.
            pool.Recycle(std::move(decoded));
            pool.Recycle(std::move(reduced));
            return {};
        }
    }
    if (!reduce) return decoded;
    pool.Recycle(std::move(decoded));
    return reduced;
}

}  // namespace vantrel
