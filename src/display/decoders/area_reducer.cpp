#include "display/decoders/area_reducer.h"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

// Weights are whole numbers in units of 2^-15. Sums are floats: a row sum is at most 255 x 2^15
// (exact in a float), a pixel at most 255 x 2^30, so the rounding error stays far below the
// half unit that the final rounding allows.
constexpr int kWeightBits = 15;
constexpr qint64 kUnit = qint64(1) << kWeightBits;
constexpr float kScale = 1.0f / float(kUnit * kUnit);

// sum[i] (+)= the weighted sum of lane i of `Count` rows from `in` on.
template <int Count, bool Add = false>
void SumRows(const uchar* in, qsizetype bytesPerLine, const float* weight, size_t lanes, float* sum) {
    std::array<const uchar*, Count> row;
    for (int k = 0; k < Count; ++k) row[k] = in + k * bytesPerLine;
    for (size_t i = 0; i < lanes; ++i) {
        float total = Add ? sum[i] : 0.0f;
        for (int k = 0; k < Count; ++k) total += float(row[k][i]) * weight[k];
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
    std::vector<qint64> weights;
    for (int o = 0; o < to; ++o) {
        const qint64 lo = qint64(o) * from;
        const qint64 hi = lo + from;
        const int first = static_cast<int>(lo / to);
        const int last = static_cast<int>((hi - 1) / to);
        axis.first[o] = first;
        axis.count[o] = last - first + 1;
        axis.offset[o] = static_cast<int>(weights.size());
        qint64 sum = 0;
        qint64 heaviest = 0;
        size_t largest = weights.size();
        for (int i = first; i <= last; ++i) {
            const qint64 overlap = std::min(hi, qint64(i + 1) * to) - std::max(lo, qint64(i) * to);
            const qint64 weight = overlap * kUnit / from;
            if (weight >= heaviest) {
                heaviest = weight;
                largest = weights.size();
            }
            weights.push_back(weight);
            sum += weight;
        }
        // The rounding left over goes to the heaviest weight, so the weights add up exactly.
        weights[largest] += kUnit - sum;
    }
    axis.weights.assign(weights.begin(), weights.end());
    axis.taps = *std::max_element(axis.count.begin(), axis.count.end());
    axis.start.resize(to);
    axis.padded.assign(size_t(to) * axis.taps, 0.0f);
    for (int o = 0; o < to; ++o) {
        // Moved left where the window would run past the last source index.
        axis.start[o] = std::min(axis.first[o], from - axis.taps);
        const int shift = axis.first[o] - axis.start[o];
        for (int k = 0; k < axis.count[o]; ++k)
            axis.padded[size_t(o) * axis.taps + shift + k] = axis.weights[axis.offset[o] + k];
    }
    axis.groupTaps.assign(size_t(to + 3) / 4, 0);
    for (int o = 0; o < to; ++o) {
        uchar& used = axis.groupTaps[size_t(o) / 4];
        used = uchar(std::max(int(used), axis.first[o] - axis.start[o] + axis.count[o]));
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

size_t AreaReducer::StreamWindowBytes(int firstRow, int endRow) const {
    int most = 0;  // the most source rows one band of target rows reads
    for (int first = firstRow; first < endRow; first += kStreamBandRows)
        most = std::max(most, SourceRowsFor(std::min(endRow, first + kStreamBandRows)) - FirstSourceRow(first));
    return size_t(most) * size_t(sourceSize.width()) * 4;
}

void AreaReducer::Reduce(const uchar* sourceBits, qsizetype sourceBytesPerLine, uchar* targetBits,
                         qsizetype targetBytesPerLine, int firstRow, int endRow, std::vector<float>& scratch,
                         int sourceTop) const {
    const size_t lanes = size_t(sourceSize.width()) * 4;
    scratch.resize(lanes);
    float* const sum = scratch.data();
    const int targetWidth = targetSize.width();
    for (int y = firstRow; y < endRow; ++y) {
        // Down the rows: the weighted sum of the source rows this target row covers, per lane.
        const float* rowWeight = rows.weights.data() + rows.offset[y];
        const uchar* in = sourceBits + qsizetype(rows.first[y] - sourceTop) * sourceBytesPerLine;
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

        // Across: the weighted sum of the columns each target pixel covers, four lanes at once.
        uchar* out = targetBits + y * targetBytesPerLine;
        const Lanes* column = reinterpret_cast<const Lanes*>(sum);
        switch (columns.taps) {
            case 1: SumColumns<1>(column, columns, targetWidth, out); break;
            case 2: SumColumns<2>(column, columns, targetWidth, out); break;
            case 3: SumColumns<3>(column, columns, targetWidth, out); break;
            case 4: SumColumns<4>(column, columns, targetWidth, out); break;
            default: SumColumns<0>(column, columns, targetWidth, out); break;
        }
    }
}

template <int Taps>
void AreaReducer::SumColumns(const Lanes* column, const Axis& columns, int width, uchar* out) {
    const int taps = Taps ? Taps : columns.taps;
    const float* weight = columns.padded.data();
    // One target pixel's four lanes, rounded to the nearest (each lane is at most 255 plus a
    // rounding error; the packing below holds it to 255).
    const auto pixel = [&](int x, int used = 0) {
        const Lanes* in = column + columns.start[x];
        const float* w = weight + size_t(x) * taps;
        Lanes lane = in[0] * w[0];
        for (int k = 1; k < (used ? used : taps); ++k) lane += in[k] * w[k];
        return lane * kScale + 0.5f;
    };
    int x = 0;
#ifdef __SSE2__
    // Four pixels to one store: the same arithmetic per lane, the conversions and packings batched.
    const auto whole = [](Lanes lane) { return _mm_cvttps_epi32(reinterpret_cast<__m128>(lane)); };
    const auto four = [&](int x, int used) {
        const __m128i low = _mm_packs_epi32(whole(pixel(x, used)), whole(pixel(x + 1, used)));
        const __m128i high = _mm_packs_epi32(whole(pixel(x + 2, used)), whole(pixel(x + 3, used)));
        return _mm_packus_epi16(low, high);
    };
    for (; x + 4 <= width; x += 4, out += 16) {
        // Groups that need a tap less than the widest take the loop one shorter.
        const __m128i packed = Taps > 2 && columns.groupTaps[size_t(x) / 4] < Taps ? four(x, Taps - 1) : four(x, Taps);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
    for (; x < width; ++x, out += 4) {
        __m128i value = whole(pixel(x));
        value = _mm_packus_epi16(_mm_packs_epi32(value, value), value);
        const qint32 packed = _mm_cvtsi128_si32(value);
        std::memcpy(out, &packed, sizeof packed);
    }
#else
    for (; x < width; ++x, out += 4) {
        const Lanes lane = pixel(x);
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uchar>(std::min(static_cast<int>(lane[c]), 255));
    }
#endif
}

}  // namespace vantrel
