#pragma once

#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vantrel {

// Reduces a 32-bit raster to a smaller size by area averaging: each target pixel is the mean of
// the source area it covers, partly covered source pixels weighted by their share. Every source
// pixel counts, so nothing aliases. Rows of the target can be made in any order and on several
// threads at once (the reducer itself is read-only).
class AreaReducer {
public:
    // `target` is at most `source` on each side; both are non-empty.
    AreaReducer(QSize source, QSize target);

    // The source rows that target rows [firstRow, endRow) read: rows [FirstSourceRow(firstRow),
    // SourceRowsFor(endRow)).
    int FirstSourceRow(int firstRow) const;
    int SourceRowsFor(int endRow) const;
    // Makes target rows [firstRow, endRow) from the source rows into the target rows, both 4 bytes
    // a pixel and given as their first byte and bytes per line (raw memory, so that several threads
    // can fill one image). Each byte lane is averaged on its own, so the byte order does not matter
    // and an opaque alpha lane stays opaque. `scratch` is the caller's, one per thread. `source`
    // starts at source row `sourceTop`: a band of rows converted on the way needs only those rows.
    void Reduce(const uchar* source, qsizetype sourceBytesPerLine, uchar* target, qsizetype targetBytesPerLine,
                int firstRow, int endRow, std::vector<float>& scratch, int sourceTop = 0) const;

    // Makes target rows [firstRow, endRow) from source rows handed over in order by `next(uchar*
    // row)`, which writes one source row there (4 bytes a pixel) and is false when it has none;
    // the first row asked for is FirstSourceRow(firstRow). The rows pass through `window`, which
    // holds the source rows of kStreamBandRows target rows (see StreamWindowBytes); the rows one
    // band shares with the next move to its top. False when `next` was.
    template <typename NextRow>
    bool ReduceStream(NextRow&& next, uchar* target, qsizetype targetBytesPerLine, int firstRow, int endRow,
                      std::vector<uchar>& window, std::vector<float>& scratch) const;
    // The bytes `window` must have for ReduceStream over target rows [firstRow, endRow).
    size_t StreamWindowBytes(int firstRow, int endRow) const;

    static constexpr int kStreamBandRows = 16;

private:
    // For each target index: the first source index it covers, how many, and where their weights
    // start in `weights`. The weights of one target index are whole numbers that add up to exactly
    // 2^15 (held as floats, which are exact for them), so a flat area stays exactly flat.
    struct Axis {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset;
        std::vector<float> weights;
        // The same weights as `taps` (the largest count) per target index from `start` on, padded
        // with zeros: a loop of one fixed length.
        int taps = 0;
        std::vector<int> start;
        std::vector<float> padded;
        // Per group of four target indices, the taps of `padded` that hold a weight in any of
        // them; the ones after are zero, so a sum without them is exactly the same. A reduction by
        // a little (1920 to 1877) has 3 taps in all but 2 in most groups.
        std::vector<uchar> groupTaps;
    };
    static Axis Weights(int from, int to);

    // The four byte lanes of one pixel as floats (at the 4-byte alignment of the sums they are
    // read from).
    using Lanes = float __attribute__((vector_size(16), aligned(4)));
    // One target row from the row sums: Taps taps per pixel (0: columns.taps, not known ahead).
    template <int Taps>
    static void SumColumns(const Lanes* column, const Axis& columns, int width, uchar* out);

    QSize sourceSize;
    QSize targetSize;
    Axis columns;
    Axis rows;
};

template <typename NextRow>
bool AreaReducer::ReduceStream(NextRow&& next, uchar* target, qsizetype targetBytesPerLine, int firstRow, int endRow,
                               std::vector<uchar>& window, std::vector<float>& scratch) const {
    const size_t stride = size_t(sourceSize.width()) * 4;
    int windowFirst = FirstSourceRow(firstRow), windowEnd = windowFirst;
    for (int first = firstRow; first < endRow; first += kStreamBandRows) {
        const int end = std::min(endRow, first + kStreamBandRows);
        const int from = FirstSourceRow(first), to = SourceRowsFor(end);
        const int kept = std::max(0, windowEnd - from);
        if (kept > 0 && from > windowFirst)
            std::memmove(window.data(), window.data() + size_t(from - windowFirst) * stride, size_t(kept) * stride);
        windowFirst = from;
        for (int y = from + kept; y < to; ++y)
            if (!next(window.data() + size_t(y - from) * stride)) return false;
        windowEnd = to;
        Reduce(window.data(), qsizetype(stride), target, targetBytesPerLine, first, end, scratch, from);
    }
    return true;
}

}  // namespace vantrel
