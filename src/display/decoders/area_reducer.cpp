#include "display/decoders/area_reducer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vantrel {

namespace {

// Weights are fixed point with 15 fraction bits, so that a byte times a weight is a product of two
// 16-bit numbers (which vectorises well). A row pass sums those into 32 bits (at most 255 x 2^15),
// keeps 8 fraction bits of the result (at most 65280) and the column pass sums those times weights
// again, which stays below 2^31 before the final rounding shift.
constexpr int kWeightBits = 15;
constexpr quint32 kUnit = 1u << kWeightBits;
constexpr int kKeptBits = 8;

// The four byte lanes of one pixel, widened for the sums (at the 4-byte alignment of the sums
// they are read from).
using Lanes = quint32 __attribute__((vector_size(16), aligned(4)));

// sum[i] (+)= the weighted sum of lane i of `Count` rows from `in` on.
template <int Count, bool Add = false>
void SumRows(const uchar* in, qsizetype bytesPerLine, const quint32* weight, size_t lanes, quint32* sum) {
    std::array<const uchar*, Count> row;
    std::array<quint16, Count> w;
    for (int k = 0; k < Count; ++k) {
        row[k] = in + k * bytesPerLine;
        w[k] = static_cast<quint16>(weight[k]);
    }
    for (size_t i = 0; i < lanes; ++i) {
        quint32 total = Add ? sum[i] : 0;
        for (int k = 0; k < Count; ++k) total += quint32(quint16(row[k][i]) * w[k]);
        sum[i] = total;
    }
}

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
    : sourceSize(source),
      targetSize(target),
      columns(Weights(source.width(), target.width())),
      rows(Weights(source.height(), target.height())) {}

int AreaReducer::FirstSourceRow(int firstRow) const {
    return firstRow < targetSize.height() ? rows.first[firstRow] : sourceSize.height();
}

int AreaReducer::SourceRowsFor(int endRow) const {
    if (endRow <= 0) return 0;
    const int last = endRow - 1;
    return rows.first[last] + rows.count[last];
}

void AreaReducer::Reduce(const uchar* sourceBits, qsizetype sourceBytesPerLine, uchar* targetBits,
                         qsizetype targetBytesPerLine, int firstRow, int endRow, std::vector<quint32>& scratch) const {
    const size_t lanes = size_t(sourceSize.width()) * 4;
    scratch.resize(lanes);
    quint32* const sum = scratch.data();
    const int targetWidth = targetSize.width();
    for (int y = firstRow; y < endRow; ++y) {
        // Down the rows: the weighted sum of the source rows this target row covers, per lane.
        const quint32* rowWeight = rows.weights.data() + rows.offset[y];
        const uchar* in = sourceBits + rows.first[y] * sourceBytesPerLine;
        switch (rows.count[y]) {  // the usual counts in one pass each
            case 1: SumRows<1>(in, sourceBytesPerLine, rowWeight, lanes, sum); break;
            case 2: SumRows<2>(in, sourceBytesPerLine, rowWeight, lanes, sum); break;
            case 3: SumRows<3>(in, sourceBytesPerLine, rowWeight, lanes, sum); break;
            default:
                SumRows<3>(in, sourceBytesPerLine, rowWeight, lanes, sum);
                for (int k = 3; k < rows.count[y]; ++k)
                    SumRows<1, true>(in + k * sourceBytesPerLine, sourceBytesPerLine, rowWeight + k, lanes, sum);
                break;
        }
        constexpr int rowShift = kWeightBits - kKeptBits;
        for (size_t i = 0; i < lanes; ++i) sum[i] = (sum[i] + (1u << (rowShift - 1))) >> rowShift;

        // Across: the weighted sum of the columns each target pixel covers, four lanes at once.
        uchar* out = targetBits + y * targetBytesPerLine;
        const Lanes* const column = reinterpret_cast<const Lanes*>(sum);
        for (int x = 0; x < targetWidth; ++x, out += 4) {
            const quint32* columnWeight = columns.weights.data() + columns.offset[x];
            const Lanes* in = column + columns.first[x];
            Lanes lane = in[0] * columnWeight[0];
            for (int k = 1; k < columns.count[x]; ++k) lane += in[k] * columnWeight[k];
            constexpr int shift = kWeightBits + kKeptBits;
            const Lanes value = (lane + (1u << (shift - 1))) >> shift;  // each at most 255
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uchar>(value[c]);
        }
    }
}

}  // namespace vantrel
