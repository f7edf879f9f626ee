#include "display/decoders/png_rows.h"

#ifdef VANTREL_HAVE_PNG

#include "display/decoders/kept_threads.h"

#ifdef VANTREL_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

// Blocks of rows in flight at once when the rows are made on threads of their own.
constexpr size_t kRingBlocks = 8;
// Loads of 4 bytes for a smaller pixel read up to three bytes past the row: the buffers have this
// to spare.
constexpr size_t kSlack = 16;

std::uint32_t Be32(const uchar* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

enum Filter : uchar { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The filters whose prediction takes the pixel to the left come one pixel at a time; a pixel's
// bytes are done together. Bpp is 1 to 4.
#ifdef __SSE2__
// Four bytes, whatever the pixel's size (the buffers have the bytes to spare): a load of three
// would be put together in memory and stall on the stores before it. The lanes past the pixel are
// never stored.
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

// The Paeth prediction of each 16-bit lane from the left (a), upper (b) and upper left (c) lanes.
__m128i PaethPredict(__m128i a, __m128i b, __m128i c) {
    // p = a + b - c; the distances of p to a, b and c.
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
    const __m128i nearest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
    // a where pa is the nearest, else b where pb is, else c (ties in that order).
    const __m128i isA = _mm_cmpeq_epi16(pa, nearest), isB = _mm_cmpeq_epi16(pb, nearest);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(isB, b), _mm_andnot_si128(isB, c));
    return _mm_or_si128(_mm_and_si128(isA, a), _mm_andnot_si128(isA, bOrC));
}

template <int Bpp>
void UnfilterPaeth(uchar* x, const uchar* up, qsizetype length) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;  // the left and upper left pixels, 16 bits a byte
    for (qsizetype i = 0; i < length; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(up + i), zero);
        const __m128i predicted = PaethPredict(a, b, c);
        const __m128i value = _mm_add_epi8(LoadPixel<Bpp>(x + i), _mm_packus_epi16(predicted, predicted));
        StorePixel<Bpp>(x + i, value);
        a = _mm_unpacklo_epi8(value, zero);
        c = b;
    }
}

// Two Paeth rows at once, `second` right below `first`: each pixel waits for the one to its left,
// a chain of about fifteen steps, so the second row follows one pixel behind the first in the
// upper half of the same registers and both chains go at the pace of one. The pixel above the
// second row's is the first row's pixel just made.
template <int Bpp>
void UnfilterPaethPair(uchar* first, uchar* second, const uchar* up, qsizetype length) {
    const __m128i zero = _mm_setzero_si128();
    // Lanes 0-3 the first row's pixel, 4-7 the second row's one pixel to the left; 16 bits a byte.
    __m128i a = zero, c = zero;
    const qsizetype pixels = length / Bpp;
    for (qsizetype t = 0; t <= pixels; ++t) {
        // Past the ends the loads read the bytes the buffers have to spare, or the row before the
        // second one; what they give is never stored.
        const __m128i b = _mm_unpacklo_epi64(_mm_unpacklo_epi8(LoadPixel<Bpp>(up + t * Bpp), zero), a);
        const __m128i filtered =
            _mm_unpacklo_epi32(LoadPixel<Bpp>(first + t * Bpp), LoadPixel<Bpp>(second + (t - 1) * Bpp));
        const __m128i predicted = PaethPredict(a, b, c);
        const __m128i value = _mm_add_epi8(filtered, _mm_packus_epi16(predicted, predicted));
        if (t < pixels) StorePixel<Bpp>(first + t * Bpp, value);
        if (t > 0) StorePixel<Bpp>(second + (t - 1) * Bpp, _mm_srli_si128(value, 4));
        a = _mm_unpacklo_epi8(value, zero);
        if (t == 0) a = _mm_unpacklo_epi64(a, zero);  // nothing left of the second row's first pixel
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

template <int Bpp>
void UnfilterPaethPair(uchar* first, uchar* second, const uchar* up, qsizetype length) {
    UnfilterPaeth<Bpp>(first, up, length);
    UnfilterPaeth<Bpp>(second, first, length);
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

// Undoes the filters of `count` rows in place, `stride` bytes apart (each its filter type byte
// first, then `length` bytes); `up` is the row above the first one, unfiltered. Two Paeth rows in
// a row go together. False for a filter type that does not exist.
template <int Bpp>
bool UnfilterRows(uchar* row, int count, size_t stride, const uchar* up, qsizetype length) {
    for (int k = 0; k < count;) {
        if (k + 1 < count && row[0] == kPaeth && row[stride] == kPaeth) {
            UnfilterPaethPair<Bpp>(row + 1, row + stride + 1, up, length);
            up = row + stride + 1;
            row += 2 * stride;
            k += 2;
            continue;
        }
        if (!UnfilterRow<Bpp>(row, up, length)) return false;
        up = row + 1;
        row += stride;
        ++k;
    }
    return true;
}

using UnfilterFunction = bool (*)(uchar*, int, size_t, const uchar*, qsizetype);

UnfilterFunction UnfilterFor(int bpp) {
    switch (bpp) {
        case 1: return UnfilterRows<1>;
        case 2: return UnfilterRows<2>;
        case 3: return UnfilterRows<3>;
        default: return UnfilterRows<4>;
    }
}

int BytesPerPixel(PngSamples samples) {
    switch (samples) {
        case PngSamples::Grey:
        case PngSamples::Palette: return 1;
        case PngSamples::GreyAlpha: return 2;
        case PngSamples::Rgb: return 3;
        case PngSamples::Rgba: return 4;
    }
    return 4;
}

std::uint32_t Crc32(const uchar* data, size_t length) {
#ifdef VANTREL_HAVE_ISAL
    return crc32_gzip_refl(0, data, length);
#else
    return std::uint32_t(crc32_z(crc32(0, nullptr, 0), data, length));
#endif
}

// A raw deflate stream inflated piece by piece: input is given as it comes, output is asked for
// into any buffer (the inflater keeps the history a later piece refers to).
class Inflater {
public:
    enum Result { kMore, kEnded, kFault };

#ifdef VANTREL_HAVE_ISAL
    Inflater() {
        isal_inflate_init(&state);
        state.crc_flag = ISAL_DEFLATE;
    }
    bool Ready() const { return true; }
    size_t InputLeft() const { return state.avail_in; }
    void Give(const uchar* in, size_t length) {
        state.next_in = const_cast<uint8_t*>(in);
        state.avail_in = static_cast<uint32_t>(length);
    }
    // Inflates into [out, out + space), moving both on by what was made.
    Result Run(uchar*& out, size_t& space) {
        state.next_out = out;
        state.avail_out = static_cast<uint32_t>(std::min<size_t>(space, UINT32_MAX));
        const uint32_t asked = state.avail_out;
        const int result = isal_inflate(&state);
        const size_t made = asked - state.avail_out;
        out += made;
        space -= made;
        if (result != ISAL_DECOMP_OK && result != ISAL_END_INPUT && result != ISAL_OUT_OVERFLOW) return kFault;
        return state.block_state == ISAL_BLOCK_FINISH ? kEnded : kMore;
    }

private:
    inflate_state state{};
#else
    Inflater() { ready = inflateInit2(&zlib, -15) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&zlib);
    }
    bool Ready() const { return ready; }
    size_t InputLeft() const { return zlib.avail_in; }
    void Give(const uchar* in, size_t length) {
        zlib.next_in = const_cast<Bytef*>(in);
        zlib.avail_in = static_cast<uInt>(length);
    }
    Result Run(uchar*& out, size_t& space) {
        zlib.next_out = out;
        zlib.avail_out = static_cast<uInt>(std::min<size_t>(space, UINT_MAX));
        const uInt asked = zlib.avail_out;
        const int result = inflate(&zlib, Z_NO_FLUSH);
        const size_t made = asked - zlib.avail_out;
        out += made;
        space -= made;
        if (result == Z_STREAM_END) return kEnded;
        return result == Z_OK || result == Z_BUF_ERROR ? kMore : kFault;
    }

private:
    z_stream zlib{};
    bool ready = false;
#endif
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// Every colour byte c of alpha a becomes (c * a + (c * a >> 8) + 0x80) >> 8, as qPremultiply has
// it; four pixels at once where SSE2 is there.
#ifdef __SSE2__
// `lanes`: two pixels of 16-bit B, G, R, A lanes.
__m128i PremultiplyLanes(__m128i lanes) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
    const __m128i t = _mm_mullo_epi16(lanes, alpha);
    const __m128i made = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, made), _mm_and_si128(alphaLanes, lanes));
}
#endif

// R, G, B, A samples to premultiplied B, G, R, A.
void PremultiplyRgba(const uchar* in, uchar* out, int width) {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    // R, G, B, A lanes to B, G, R, A.
    const auto swapped = [](__m128i lanes) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xC6), 0xC6); };
    for (; x + 4 <= width; x += 4, in += 16, out += 16) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_packus_epi16(PremultiplyLanes(swapped(_mm_unpacklo_epi8(pixels, zero))),
                                          PremultiplyLanes(swapped(_mm_unpackhi_epi8(pixels, zero)))));
    }
#endif
    for (; x < width; ++x, in += 4, out += 4) {
        const QRgb pixel = qPremultiply(qRgba(in[0], in[1], in[2], in[3]));
        std::memcpy(out, &pixel, 4);
    }
}

}  // namespace

void PremultiplyRow(uchar* row, int width) {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4, row += 16) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                         _mm_packus_epi16(PremultiplyLanes(_mm_unpacklo_epi8(pixels, zero)),
                                          PremultiplyLanes(_mm_unpackhi_epi8(pixels, zero))));
    }
#endif
    for (; x < width; ++x, row += 4) {
        QRgb pixel;
        std::memcpy(&pixel, row, sizeof pixel);
        pixel = qPremultiply(pixel);
        std::memcpy(row, &pixel, sizeof pixel);
    }
}

struct PngRows::State {
    const QByteArray& bytes;
    const int width, height;
    const PngSamples samples;
    const int bpp;
    const size_t length;  // bytes of one row's pixels
    const size_t stride;  // the same with the filter type byte
    const UnfilterFunction unfilter;
    std::array<QRgb, 256> palette{};

    // The pixel data's chunks, walked by the thread that inflates.
    qsizetype chunkEnd = 0;  // where the present chunk's data end; its checksum follows
    qsizetype at = 0;        // the next input byte
    bool chunkFault = false;
    bool inputEnded = false;
    Inflater inflater;

    // Blocks of inflated rows, used in turn. A block is filled by inflating, then unfiltered in
    // place, then handed out row by row, then free again.
    enum Stage { kFree, kFilled, kUnfiltered };
    struct Block {
        std::vector<uchar> rows;
        int count = 0;
        Stage stage = kFree;
    };
    int rowsPerBlock = 1;
    std::vector<Block> ring;
    std::vector<uchar> above;  // the row above the next block's first one, unfiltered (zeros at first)

    // The rows handed out: the block being handed out and the next row in it.
    int rows = 0;
    size_t current = 0;
    int inBlock = 0;
    bool gaveUp = false;  // a fault was met: no more rows

    // The threads, when there are: everything below and every block's stage under `mutex`.
    bool pipelined = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool failed = false;  // a thread met a fault
    int running = 0;

    State(const QByteArray& bytes, int width, int height, PngSamples samples)
        : bytes(bytes),
          width(width),
          height(height),
          samples(samples),
          bpp(BytesPerPixel(samples)),
          length(size_t(width) * size_t(bpp)),
          stride(length + 1),
          unfilter(UnfilterFor(bpp)) {}

    ~State() {
        if (!pipelined) return;
        std::unique_lock lock(mutex);
        stop = true;
        changed.notify_all();
        changed.wait(lock, [this] { return running == 0; });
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
        if (Crc32(p + data - 4, size_t(size) + 4) != Be32(p + data + size)) return false;
        at = data;
        chunkEnd = data + qsizetype(size);
        return true;
    }

    // Moves on to the next IDAT chunk when the present one is used up; false at the end of the
    // pixel data (the next chunk is another kind) or at a fault (`chunkFault`).
    bool NextChunk() {
        while (at == chunkEnd) {
            const qsizetype next = chunkEnd + 4 + 8;
            if (next > bytes.size() || std::memcmp(Data() + next - 4, "IDAT", 4) != 0) return false;
            if (!EnterChunk(next)) {
                chunkFault = true;
                return false;
            }
        }
        return true;
    }

    // The zlib header (two bytes, possibly split over chunks): deflate, no preset dictionary.
    bool ReadHeader() {
        uchar header[2];
        for (uchar& byte : header) {
            if (!NextChunk()) return false;
            byte = Data()[at++];
        }
        // Raw inflate after it: the chunks' checksums cover the data, so the stream's own one is
        // not computed.
        return (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7 && !(header[1] & 0x20) &&
               (header[0] << 8 | header[1]) % 31 == 0 && inflater.Ready();
    }

    // Inflates exactly `size` bytes into `out`; false when the stream ends before, is cut or damaged.
    bool Fill(uchar* out, size_t size) {
        while (size > 0) {
            if (inflater.InputLeft() == 0 && !inputEnded) {
                if (NextChunk()) {
                    inflater.Give(Data() + at, size_t(chunkEnd - at));
                    at = chunkEnd;
                } else if (chunkFault) {
                    return false;
                } else {
                    inputEnded = true;  // what the inflater still holds may yet come out
                }
            }
            const size_t space = size, input = inflater.InputLeft();
            const Inflater::Result result = inflater.Run(out, size);
            if (result == Inflater::kFault) return false;
            if (result == Inflater::kEnded) return size == 0;
            // Nothing made and nothing taken: cut, or a stream the inflater cannot go on with.
            if (size == space && inflater.InputLeft() == input && (input > 0 || inputEnded)) return false;
        }
        return true;
    }

    bool FillBlock(Block& block, int first) {
        block.count = std::min(rowsPerBlock, height - first);
        return Fill(block.rows.data(), size_t(block.count) * stride);
    }

    bool UnfilterBlock(Block& block) {
        if (!unfilter(block.rows.data(), block.count, stride, above.data(), qsizetype(length))) return false;
        std::memcpy(above.data(), block.rows.data() + size_t(block.count - 1) * stride + 1, length);
        return true;
    }

    void Convert(const uchar* in, uchar* out) const {
        switch (samples) {
            case PngSamples::Rgb:
                for (int x = 0; x < width; ++x, in += 3, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = 0xFF;
                }
                break;
            case PngSamples::Rgba: PremultiplyRgba(in, out, width); break;
            case PngSamples::Grey:
                for (int x = 0; x < width; ++x, ++in, out += 4) {
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = 0xFF;
                }
                break;
            case PngSamples::GreyAlpha:
                for (int x = 0; x < width; ++x, in += 2, out += 4) {
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = in[1];
                }
                PremultiplyRow(out - size_t(width) * 4, width);
                break;
            case PngSamples::Palette:
                for (int x = 0; x < width; ++x, ++in, out += 4) std::memcpy(out, &palette[in[0]], 4);
                break;
        }
    }

    // The threads' loops: each takes the blocks in turn, waiting for the stage before its own.
    template <typename Work>
    void RunStage(Stage from, Stage to, Work&& work) {
        size_t k = 0;
        for (int first = 0; first < height; first += rowsPerBlock, k = (k + 1) % ring.size()) {
            Block& block = ring[k];
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return block.stage == from || stop || failed; });
                if (stop || failed) break;
            }
            const bool ok = work(block, first);
            std::lock_guard lock(mutex);
            if (ok)
                block.stage = to;
            else
                failed = true;
            changed.notify_all();
            if (!ok) break;
        }
        std::lock_guard lock(mutex);
        --running;
        changed.notify_all();
    }

    // Starts the two threads; false (and none running) when they could not be had.
    bool StartThreads() {
        pipelined = true;
        running = 2;
        const auto unfiltering = [this] {
            RunStage(kFilled, kUnfiltered, [this](Block& block, int) { return UnfilterBlock(block); });
        };
        const auto inflating = [this] {
            RunStage(kFree, kFilled, [this](Block& block, int first) { return FillBlock(block, first); });
        };
        // The unfiltering thread first: until blocks come it only waits, so it can be stopped
        // without a trace when the other cannot be started.
        if (!KeptThreads::Instance().Run(unfiltering)) {
            pipelined = false;
            running = 0;
            return false;
        }
        if (!KeptThreads::Instance().Run(inflating)) {
            std::unique_lock lock(mutex);
            --running;
            stop = true;
            changed.notify_all();
            changed.wait(lock, [this] { return running == 0; });
            stop = false;
            pipelined = false;
            return false;
        }
        return true;
    }

    // Makes the next block of rows the one handed out.
    bool NextBlock() {
        if (!pipelined) {
            Block& block = ring.front();
            inBlock = 0;
            return FillBlock(block, rows) && UnfilterBlock(block);
        }
        std::unique_lock lock(mutex);
        if (rows > 0) {
            ring[current].stage = kFree;
            current = (current + 1) % ring.size();
            changed.notify_all();
        }
        changed.wait(lock, [this] { return ring[current].stage == kUnfiltered || failed; });
        inBlock = 0;
        return !failed;
    }

    bool Next(uchar* out) {
        if (gaveUp || rows >= height) return false;
        if ((rows == 0 || inBlock == ring[current].count) && !NextBlock()) {
            gaveUp = true;
            return false;
        }
        Convert(ring[current].rows.data() + size_t(inBlock) * stride + 1, out);
        ++inBlock;
        ++rows;
        return true;
    }
};

PngRows::PngRows(const QByteArray& bytes, qsizetype dataStart, int width, int height, PngSamples samples,
                 const QRgb* palette, PngRowBlocks blocks)
    : state(std::make_unique<State>(bytes, width, height, samples)) {
    State& s = *state;
    if (width <= 0 || height <= 0 || (samples == PngSamples::Palette && !palette) || !s.EnterChunk(dataStart) ||
        !s.ReadHeader()) {
        s.gaveUp = true;
        return;
    }
    if (palette)
        std::transform(palette, palette + 256, s.palette.begin(), [](QRgb colour) { return qPremultiply(colour); });
    s.above.assign(s.length + kSlack, 0);
    s.rowsPerBlock = int(std::clamp<size_t>(blocks.bytes / s.stride, 1, size_t(height)));
    const size_t blockBytes = size_t(s.rowsPerBlock) * s.stride + kSlack;
    const bool threads = s.rowsPerBlock < height && size_t(height) * s.stride >= blocks.pipelineFrom;
    s.ring.resize(threads ? kRingBlocks : 1);
    for (State::Block& block : s.ring) block.rows.resize(blockBytes);
    if (threads && !s.StartThreads()) s.ring.resize(1);
}

PngRows::~PngRows() = default;

bool PngRows::Next(uchar* out) { return state->Next(out); }

bool PngRows::Pipelined() const { return state->pipelined; }

}  // namespace vantrel

#endif  // VANTREL_HAVE_PNG
