#include "display/decoders/jpeg_streams.h"

namespace vantrel {

namespace {

constexpr int kComponents = 3;
constexpr int kCoefficients = 64;

// Marker codes (the byte after 0xFF).
constexpr int kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA, kProgressiveFrame = 0xC2;
constexpr int kHuffmanTables = 0xC4, kArithmeticConditioning = 0xCC, kExtensions = 0xC8, kLineCount = 0xDC;

bool IsRestart(int code) { return code >= 0xD0 && code <= 0xD7; }
// Every start of frame but the progressive Huffman one: baseline, sequential, lossless, arithmetic.
bool IsOtherFrame(int code) {
    return code >= 0xC0 && code <= 0xCF && code != kProgressiveFrame && code != kHuffmanTables && code != kExtensions &&
           code != kArithmeticConditioning;
}

class Splitter {
public:
    explicit Splitter(const QByteArray& bytes)
        : data(reinterpret_cast<const uchar*>(bytes.constData())), size(bytes.size()) {}

    std::optional<ComponentStreams> Run() {
        if (size < 4 || data[0] != 0xFF || data[1] != kStartOfImage) return {};
        AddToAll(0, 2);
        qsizetype at = 2;
        for (;;) {
            if (at + 2 > size || data[at] != 0xFF) return {};
            while (at + 2 < size && data[at + 1] == 0xFF) ++at;  // fill bytes before a marker
            const int code = data[at + 1];
            if (code == kEndOfImage) {
                AddToAll(at, 2);
                return Complete() ? std::optional(streams) : std::nullopt;
            }
            // Standalone markers have no place between segments; the others are followed by their length.
            if (code == 0x00 || code == 0x01 || code == kStartOfImage || IsRestart(code) || at + 4 > size) return {};
            const qsizetype length = data[at + 2] << 8 | data[at + 3];
            if (length < 2 || at + 2 + length > size) return {};
            if (IsOtherFrame(code) || code == kArithmeticConditioning || code == kLineCount) return {};
            if (code == kProgressiveFrame) {
                if (!ReadFrame(at, length)) return {};
            } else if (code == kStartOfScan) {
                const qsizetype end = ReadScan(at, length);
                if (end < 0) return {};
                at = end;
                continue;
            }
            AddToAll(at, 2 + length);
            at += 2 + length;
        }
    }

private:
    bool ReadFrame(qsizetype at, qsizetype length) {
        // Precision, height, width, component count, then three bytes a component.
        if (frame || length != 8 + 3 * kComponents || data[at + 4] != 8 || data[at + 9] != kComponents) return false;
        for (int k = 0; k < kComponents; ++k) {
            ids[k] = data[at + 10 + 3 * k];
            for (int j = 0; j < k; ++j)
                if (ids[j] == ids[k]) return false;
        }
        frame = true;
        return true;
    }

    // The scan's header and entropy data go to the streams that need them; returns where the next
    // marker starts, -1 when the scan is not one of a well-formed progression or the file ends in it.
    qsizetype ReadScan(qsizetype at, qsizetype length) {
        if (!frame) return -1;
        const int count = data[at + 4];
        if (count < 1 || count > kComponents || length != 6 + 2 * count) return -1;
        std::array<int, kComponents> members{};
        for (int k = 0; k < count; ++k) {
            const int id = data[at + 5 + 2 * k];
            int index = 0;
            while (index < kComponents && ids[index] != id) ++index;
            if (index == kComponents) return -1;
            for (int j = 0; j < k; ++j)
                if (members[j] == index) return -1;
            members[k] = index;
        }
        const qsizetype spectral = at + 5 + 2 * count;
        const int first = data[spectral], last = data[spectral + 1];
        const int high = data[spectral + 2] >> 4, low = data[spectral + 2] & 15;
        const bool dc = first == 0;
        if (dc ? last != 0 : (last < first || last >= kCoefficients || count != 1)) return -1;
        if (high != 0 ? low != high - 1 : low > 13) return -1;
        for (int k = 0; k < count; ++k) {
            std::array<int, kCoefficients>& bits = precision[members[k]];
            if (!dc && bits[0] < 0) return -1;  // AC before the DC
            for (int c = first; c <= last; ++c) {
                if ((bits[c] < 0 ? 0 : bits[c]) != high || (high == 0 && bits[c] >= 0)) return -1;
                bits[c] = low;
            }
        }
        // The entropy data end at the first marker that is not a restart (0xFF 0x00 is a data byte).
        qsizetype end = at + 2 + length;
        while (end + 1 < size && !(data[end] == 0xFF && data[end + 1] != 0x00 && !IsRestart(data[end + 1]))) ++end;
        if (end + 1 >= size) return -1;  // cut inside the scan
        if (dc) {
            AddToAll(at, end - at);
        } else {
            Add(members[0], at, end - at);
        }
        return end;
    }

    bool Complete() const {
        for (const auto& bits : precision)
            for (int b : bits)
                if (b != 0) return false;
        return frame;
    }

    void Add(int stream, qsizetype offset, qsizetype length) {
        std::vector<JpegPiece>& pieces = streams[static_cast<size_t>(stream)];
        if (!pieces.empty() && pieces.back().offset + pieces.back().length == offset) {
            pieces.back().length += length;
        } else {
            pieces.push_back({offset, length});
        }
    }
    void AddToAll(qsizetype offset, qsizetype length) {
        for (int k = 0; k < kComponents; ++k) Add(k, offset, length);
    }

    const uchar* data;
    qsizetype size;
    bool frame = false;
    std::array<int, kComponents> ids{};
    // Per component and coefficient: the bits still to come (libjpeg's coef_bits), -1 before any.
    std::array<std::array<int, kCoefficients>, kComponents> precision = [] {
        std::array<std::array<int, kCoefficients>, kComponents> all{};
        for (auto& bits : all) bits.fill(-1);
        return all;
    }();
    ComponentStreams streams;
};

}  // namespace

std::optional<ComponentStreams> SplitComponentStreams(const QByteArray& bytes) { return Splitter(bytes).Run(); }

}  // namespace vantrel
