#include "display/decoders/jpeg_decoder.h"

#include "display/decoders/area_reducer.h"
#include "display/decoders/jpeg_reader.h"
#include "display/decoders/render_limits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace vantrel {

namespace {

// Rows decoded between two hand-overs to the reducing threads, and target rows per reducing task.
constexpr int kDecodeChunkRows = 16;
constexpr int kBandRows = 16;
// Threads that reduce beside the decoding one, and the target size (pixels) from which they pay
// for their start: below it the decoding thread reduces alone, after the decode.
constexpr int kReducingHelpers = 2;
constexpr qint64 kHelpedPixels = 256 * 1024;

// The size libjpeg makes at 1/denominator: each side rounded up.
QSize ScaledSize(QSize natural, int denominator) {
    return {(natural.width() + denominator - 1) / denominator, (natural.height() + denominator - 1) / denominator};
}

// The largest denominator whose output still covers `wanted`; when none that libjpeg may allocate
// does, the one with the largest output that it may.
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

// Rows of CMYK as stored by Adobe's writers (inverted), to RGB32 in place; the same arithmetic as
// Qt's reader, with or without the Adobe marker.
void CmykToRgb32(uchar* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) {
        const int c = row[0], m = row[1], y = row[2], k = row[3];
        const QRgb rgb = qRgb(k * c / 255, k * m / 255, k * y / 255);
        std::memcpy(row, &rgb, sizeof rgb);
    }
}

// Decodes rows [RowsRead(), end) into `image`, turning CMYK rows into RGB32.
bool DecodeRows(JpegReader& reader, uchar* const* rows, int end, bool cmyk, int width) {
    const int from = reader.RowsRead();
    if (!reader.ReadRows(rows, end)) return false;
    if (cmyk)
        for (int y = from; y < end; ++y) CmykToRgb32(rows[y], width);
    return true;
}

std::vector<uchar*> RowPointers(QImage& image) {
    std::vector<uchar*> rows(static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) rows[static_cast<size_t>(y)] = image.scanLine(y);
    return rows;
}

// Decodes the whole of `decoded` and reduces it into `reduced` as it comes: each band of target
// rows is made as soon as the source rows it covers are decoded, by whichever thread takes it.
bool DecodeAndReduce(JpegReader& reader, QImage& decoded, QImage& reduced) {
    const AreaReducer reducer(decoded.size(), reduced.size());
    const std::vector<uchar*> rows = RowPointers(decoded);
    const bool cmyk = reader.IsCmyk();
    const int height = decoded.height();
    const int bands = (reduced.height() + kBandRows - 1) / kBandRows;
    std::atomic<int> ready{0};  // rows of `decoded` finished; -1 once the decode has failed
    std::atomic<int> nextBand{0};

    auto reduce = [&] {
        std::vector<quint32> scratch;
        for (int band; (band = nextBand.fetch_add(1)) < bands;) {
            const int first = band * kBandRows;
            const int end = std::min(reduced.height(), first + kBandRows);
            const int needed = reducer.SourceRowsFor(end);
            int have = ready.load(std::memory_order_acquire);
            while (have >= 0 && have < needed) {
                ready.wait(have, std::memory_order_acquire);
                have = ready.load(std::memory_order_acquire);
            }
            if (have < 0) return;
            reducer.Reduce(decoded, reduced, first, end, scratch);
        }
    };

    std::vector<std::thread> helpers;
    if (qint64(reduced.width()) * reduced.height() >= kHelpedPixels) {
        for (int i = 0; i < kReducingHelpers; ++i) {
            try {
                helpers.emplace_back(reduce);
            } catch (const std::system_error&) {
                break;  // no thread to be had: the decoding thread reduces alone
            }
        }
    }
    bool ok = true;
    while (ok && reader.RowsRead() < height) {
        ok = DecodeRows(reader, rows.data(), std::min(height, reader.RowsRead() + kDecodeChunkRows), cmyk,
                        decoded.width());
        if (ok) {
            ready.store(reader.RowsRead(), std::memory_order_release);
            ready.notify_all();
        }
    }
    ok = ok && reader.Finish();
    if (!ok) {
        ready.store(-1, std::memory_order_release);
        ready.notify_all();
    }
    reduce();
    for (std::thread& helper : helpers) helper.join();
    return ok;
}

}  // namespace

QSize JpegDecoder::ReadSize(const QByteArray& bytes) const {
    JpegReader reader(bytes);
    if (!reader.ReadHeader()) return {};
    const QSize size = reader.NaturalSize();
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QImage JpegDecoder::Render(const QByteArray& bytes, QSize natural, QSize target) const {
    JpegReader reader(bytes);
    if (!reader.ReadHeader()) return {};
    natural = reader.NaturalSize();  // the header is the authority on its own frame
    if (natural.isEmpty()) return {};
    QSize wanted = ClampRenderSize(
        QSize(std::clamp(target.width(), 1, natural.width()), std::clamp(target.height(), 1, natural.height())));
    if (wanted.isEmpty()) return {};
    const int denominator = ChooseDenominator(natural, wanted);
    if (denominator == 0) return {};
    const QSize scaled = ScaledSize(natural, denominator);
    wanted = wanted.boundedTo(scaled);
    const bool reduce = scaled != wanted;
    if (!reader.Start(denominator, reduce) || reader.OutputSize() != scaled) return {};

    QImage decoded(scaled, QImage::Format_RGB32);
    if (decoded.isNull()) return {};
    if (!reduce) {
        const std::vector<uchar*> rows = RowPointers(decoded);
        if (!DecodeRows(reader, rows.data(), scaled.height(), reader.IsCmyk(), scaled.width()) || !reader.Finish())
            return {};
        return decoded;
    }
    QImage reduced(wanted, QImage::Format_RGB32);
    if (reduced.isNull() || !DecodeAndReduce(reader, decoded, reduced)) return {};
    return reduced;
}

}  // namespace vantrel
