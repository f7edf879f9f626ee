#include "display/decoders/png_rows.h"

#ifdef VANTREL_HAVE_PNG

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

// Inflated bytes held at a time: a few rows, so that they are still in the cache when unfiltered.
constexpr size_t kBlockBytes = 256 * 1024;
// Loads of 4 bytes for a 3-byte pixel read one byte past the row: the buffers have this to spare.
constexpr size_t kSlack = 16;

std::uint32_t Be32(const uchar* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

enum Filter : uchar { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The filters whose prediction takes the pixel to the left come one pixel at a time; a pixel's
// bytes are done together. Bpp is 3 or 4.
#ifdef __SSE2__
// Four bytes, whatever the pixel's size (the buffers have the byte to spare): a load of three
// would be put together in memory and stall on the stores before it. The fourth lane of a 3-byte
// pixel is never stored.
template <int Bpp>
__m128i LoadPixel(const uchar* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
template <int Bpp>
void StorePixel(uchar* p, __m128i v) {
    const std::uint32_t bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &bits, Bpp);
}

template <int Bpp>
void UnfilterSub(uchar* x, qsizetype length) {
    __m128i left = _mm_setzero_si128();
    for (qsizetype i = 0; i < length; i += Bpp) {
        left = _mm_add_epi8(LoadPixel<Bpp>(x + i), left);
        StorePixel<Bpp>(x + i, left);
    }
}

template <int Bpp>
void UnfilterAverage(uchar* x, const uchar* up, qsizetype length) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    for (qsizetype i = 0; i < length; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(up + i);
        // (left + b) >> 1 without carrying: the rounded-up mean less the odd bit.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, b), _mm_and_si128(_mm_xor_si128(left, b), one));
        left = _mm_add_epi8(LoadPixel<Bpp>(x + i), mean);
        StorePixel<Bpp>(x + i, left);
    }
}

__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

template <int Bpp>
void UnfilterPaeth(uchar* x, const uchar* up, qsizetype length) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;  // the left and upper left pixels, 16 bits a byte
    for (qsizetype i = 0; i < length; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(up + i), zero);
        // p = a + b - c; the distances of p to a, b and c.
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
        const __m128i nearest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        // a where pa is the nearest, else b where pb is, else c (ties in that order).
        const __m128i isA = _mm_cmpeq_epi16(pa, nearest), isB = _mm_cmpeq_epi16(pb, nearest);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(isB, b), _mm_andnot_si128(isB, c));
        const __m128i predicted = _mm_or_si128(_mm_and_si128(isA, a), _mm_andnot_si128(isA, bOrC));
        const __m128i value = _mm_add_epi8(LoadPixel<Bpp>(x + i), _mm_packus_epi16(predicted, predicted));
        StorePixel<Bpp>(x + i, value);
        a = _mm_unpacklo_epi8(value, zero);
        c = b;
    }
}
#else
template <int Bpp>
void UnfilterSub(uchar* x, qsizetype length) {
    for (qsizetype i = Bpp; i < length; ++i) x[i] = uchar(x[i] + x[i - Bpp]);
}

template <int Bpp>
void UnfilterAverage(uchar* x, const uchar* up, qsizetype length) {
    for (qsizetype i = 0; i < length; ++i) x[i] = uchar(x[i] + (((i >= Bpp ? x[i - Bpp] : 0) + up[i]) >> 1));
}

template <int Bpp>
void UnfilterPaeth(uchar* x, const uchar* up, qsizetype length) {
    for (qsizetype i = 0; i < length; ++i) {
        const int a = i >= Bpp ? x[i - Bpp] : 0, b = up[i], c = i >= Bpp ? up[i - Bpp] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        x[i] = uchar(x[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
    }
}
#endif

template <int Bpp>
bool UnfilterRow(uchar* row, const uchar* up, qsizetype length) {
    uchar* x = row + 1;
    switch (row[0]) {
        case kNone: return true;
        case kSub: UnfilterSub<Bpp>(x, length); return true;
        case kUp:
            for (qsizetype i = 0; i < length; ++i) x[i] = uchar(x[i] + up[i]);
            return true;
        case kAverage: UnfilterAverage<Bpp>(x, up, length); return true;
        case kPaeth: UnfilterPaeth<Bpp>(x, up, length); return true;
        default: return false;
    }
}

}  // namespace

bool Unfilter(uchar* row, const uchar* previous, qsizetype length, int bpp) {
    std::vector<uchar> zeros;
    if (!previous) {
        zeros.assign(size_t(length) + kSlack, 0);
        previous = zeros.data();
    }
    return bpp == 3 ? UnfilterRow<3>(row, previous, length) : UnfilterRow<4>(row, previous, length);
}

struct PngRows::State {
    const QByteArray& bytes;
    const int width, height, channels;
    const size_t length;  // bytes of one row's pixels
    const size_t stride;  // the same with the filter type byte

    z_stream zlib{};
    bool zlibReady = false;
    bool streamEnded = false;
    bool failed = false;
    qsizetype chunkEnd = 0;  // where the present chunk's data end; its checksum follows
    qsizetype at = 0;        // the next input byte

    // Inflated rows: [start, end) is what has not been handed out yet; the unfiltered row above
    // the next one (`previous`) sits right before `start` once one has been handed out.
    std::vector<uchar> buffer;
    size_t start = 0, end = 0;
    const uchar* previous = nullptr;
    std::vector<uchar> zeros;  // the row above the first one
    int rows = 0;

    State(const QByteArray& bytes, int width, int height, int channels)
        : bytes(bytes),
          width(width),
          height(height),
          channels(channels),
          length(size_t(width) * size_t(channels)),
          stride(length + 1) {}

    ~State() {
        if (zlibReady) inflateEnd(&zlib);
    }

    const uchar* Data() const { return reinterpret_cast<const uchar*>(bytes.constData()); }

    // Checks the chunk whose data start at `data` (length and type before them) and makes it the
    // present one; false when it is no IDAT chunk, is cut, or its checksum is wrong.
    bool EnterChunk(qsizetype data) {
        if (data < 8 || data > bytes.size()) return false;
        const uchar* p = Data();
        const std::uint32_t size = Be32(p + data - 8);
        if (std::memcmp(p + data - 4, "IDAT", 4) != 0 || size > std::uint32_t(INT_MAX) ||
            qsizetype(size) + 4 > bytes.size() - data)
            return false;
        const std::uint32_t stored = Be32(p + data + size);
        if (crc32(crc32(0, nullptr, 0), p + data - 4, size + 4) != stored) return false;
        at = data;
        chunkEnd = data + qsizetype(size);
        return true;
    }

    // Moves on to the next IDAT chunk when the present one is used up; false at the end of the
    // pixel data (the next chunk is another kind) or at a fault.
    bool Refill() {
        while (at == chunkEnd) {
            const qsizetype next = chunkEnd + 4 + 8;
            if (next > bytes.size() || std::memcmp(Data() + next - 4, "IDAT", 4) != 0) return false;
            if (!EnterChunk(next)) return Fail();
        }
        return true;
    }

    bool Fail() {
        failed = true;
        return false;
    }

    // The zlib header (two bytes, possibly split over chunks): deflate, no preset dictionary.
    bool ReadHeader() {
        uchar header[2];
        for (uchar& byte : header) {
            if (!Refill()) return Fail();
            byte = Data()[at++];
        }
        if ((header[0] & 0x0F) != 8 || (header[0] >> 4) > 7 || (header[1] & 0x20) || (header[0] << 8 | header[1]) % 31)
            return Fail();
        // Raw inflate: the chunks' checksums cover the data, so zlib's own one is not computed.
        if (inflateInit2(&zlib, -15) != Z_OK) return Fail();
        zlibReady = true;
        return true;
    }

    // Inflates more rows into the buffer.
    bool Inflate() {
        if (streamEnded) return Fail();  // the stream ended before the last row
        if (buffer.size() - kSlack - end < stride) {
            // Moved to the front: the row above the next one, and what is not handed out yet.
            const size_t keep = previous ? start - stride : start;
            std::memmove(buffer.data(), buffer.data() + keep, end - keep);
            if (previous) previous = buffer.data() + 1;
            start -= keep;
            end -= keep;
        }
        zlib.next_out = buffer.data() + end;
        zlib.avail_out = static_cast<uInt>(buffer.size() - kSlack - end);
        bool inputLeft = true;
        while (zlib.avail_out > 0) {
            if (zlib.avail_in == 0 && inputLeft) {
                inputLeft = Refill();
                if (failed) return false;
                if (inputLeft) {
                    zlib.next_in = const_cast<Bytef*>(Data() + at);
                    zlib.avail_in = static_cast<uInt>(chunkEnd - at);
                    at = chunkEnd;
                }
            }
            const int result = inflate(&zlib, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                streamEnded = true;
                break;
            }
            if (result == Z_BUF_ERROR) {
                if (zlib.avail_in > 0) return Fail();
                if (!inputLeft) break;  // all given, and the stream goes on
                continue;
            }
            if (result != Z_OK) return Fail();
        }
        const size_t made = buffer.size() - kSlack - end - zlib.avail_out;
        end += made;
        // No data left and no end to the stream: cut.
        return made > 0 || Fail();
    }

    bool Next(uchar* out) {
        if (failed || rows >= height) return false;
        while (end - start < stride)
            if (!Inflate()) return Fail();
        uchar* row = buffer.data() + start;
        const bool known = channels == 3 ? UnfilterRow<3>(row, previous ? previous : zeros.data(), qsizetype(length))
                                         : UnfilterRow<4>(row, previous ? previous : zeros.data(), qsizetype(length));
        if (!known) return Fail();
        const uchar* in = row + 1;
        if (channels == 3) {
            for (int x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 0xFF;
            }
        } else {
            for (int x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
        previous = row + 1;
        start += stride;
        ++rows;
        return true;
    }
};

PngRows::PngRows(const QByteArray& bytes, qsizetype dataStart, int width, int height, int channels)
    : state(std::make_unique<State>(bytes, width, height, channels)) {
    State& s = *state;
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0 || !s.EnterChunk(dataStart) || !s.ReadHeader()) {
        s.Fail();
        return;
    }
    s.zeros.assign(s.stride + kSlack, 0);
    s.buffer.resize(std::max(kBlockBytes, 3 * s.stride) + kSlack);
}

PngRows::~PngRows() = default;

bool PngRows::Next(uchar* out) { return state->Next(out); }

}  // namespace vantrel

#endif  // VANTREL_HAVE_PNG
