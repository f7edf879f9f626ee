#include "display/decoders/area_reducer.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

// Weights are fixed point with 16 fraction bits. A row pass sums bytes times weights into 32 bits
// (at most 255 x 2^16), keeps 8 fraction bits of the result (at most 65280) and the column pass
// sums those times weights again, which stays below 2^32 before the final rounding shift.
constexpr int kWeightBits = 16;
constexpr quint32 kUnit = 1u << kWeightBits;
constexpr int kKeptBits = 8;

}  // namespace

AreaReducer::Axis AreaReducer::Weights(int from, int to) {
    // Measured in 1/to of a source pixel: source pixel i spans [i * to, (i + 1) * to) and target
    // pixel o spans [o * from, (o + 1) * from), so every boundary is an integer.
    Axis axis;
    axis.first.resize(to);
    axis.count.resize(to);
    axis.offset.resize(to);
    for (int o = 0; o < to; ++o) {
        const qint64 lo = qint64(o) * from;
        const qint64 hi = lo + from;
        const int first = static_cast<int>(lo / to);
        const int last = static_cast<int>((hi - 1) / to);
        axis.first[o] = first;
        axis.count[o] = last - first + 1;
        axis.offset[o] = static_cast<int>(axis.weights.size());
        quint32 sum = 0;
        quint32 heaviest = 0;
        size_t largest = axis.weights.size();
        for (int i = first; i <= last; ++i) {
            const qint64 overlap = std::min(hi, qint64(i + 1) * to) - std::max(lo, qint64(i) * to);
            const auto weight = static_cast<quint32>(overlap * kUnit / from);
            if (weight >= heaviest) {
                heaviest = weight;
                largest = axis.weights.size();
            }
            axis.weights.push_back(weight);
            sum += weight;
        }
        // The rounding left over goes to the heaviest weight, so a flat area stays exactly flat.
        axis.weights[largest] += kUnit - sum;
    }
    return axis;
}

AreaReducer::AreaReducer(QSize source, QSize target)
    : columns(Weights(source.width(), target.width())), rows(Weights(source.height(), target.height())) {}

int AreaReducer::SourceRowsFor(int targetRowEnd) const {
    if (targetRowEnd <= 0) return 0;
    const int last = targetRowEnd - 1;
    return rows.first[last] + rows.count[last];
}

void AreaReducer::Reduce(const QImage& source, QImage& target, int firstRow, int endRow,
                         std::vector<quint32>& scratch) const {
    const size_t lanes = size_t(source.width()) * 4;
    scratch.resize(lanes);
    quint32* const sum = scratch.data();
    const int targetWidth = target.width();
    for (int y = firstRow; y < endRow; ++y) {
        // Down the rows: the weighted sum of the source rows this target row covers, per lane.
        std::memset(sum, 0, lanes * sizeof(quint32));
        const quint32* rowWeight = rows.weights.data() + rows.offset[y];
        for (int k = 0; k < rows.count[y]; ++k) {
            const uchar* in = source.constScanLine(rows.first[y] + k);
            const quint32 w = rowWeight[k];
            for (size_t i = 0; i < lanes; ++i) sum[i] += in[i] * w;
        }
        for (size_t i = 0; i < lanes; ++i)
            sum[i] = (sum[i] + (1u << (kWeightBits - kKeptBits - 1))) >> (kWeightBits - kKeptBits);

        // Across: the weighted sum of the columns each target pixel covers.
        uchar* out = target.scanLine(y);
        for (int x = 0; x < targetWidth; ++x) {
            const quint32* columnWeight = columns.weights.data() + columns.offset[x];
            const quint32* in = sum + size_t(columns.first[x]) * 4;
            quint32 lane[4] = {0, 0, 0, 0};
            for (int k = 0; k < columns.count[x]; ++k, in += 4) {
                const quint32 w = columnWeight[k];
                lane[0] += in[0] * w;
                lane[1] += in[1] * w;
                lane[2] += in[2] * w;
                lane[3] += in[3] * w;
            }
            constexpr int shift = kWeightBits + kKeptBits;
            constexpr quint32 half = 1u << (shift - 1);
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uchar>((lane[c] + half) >> shift);
            out += 4;
        }
    }
}

}  // namespace vantrel
