#include "display/decoders/jpeg_streams.h"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {

constexpr int kComponents = 3;
constexpr int kCoefficients = 64;

// Marker codes (the byte after 0xFF).
constexpr int kStartOfImage = 0xD8, kEndOfImage = 0xD9, kStartOfScan = 0xDA, kProgressiveFrame = 0xC2;
constexpr int kHuffmanTables = 0xC4, kArithmeticConditioning = 0xCC, kExtensions = 0xC8, kLineCount = 0xDC;
constexpr int kQuantizationTables = 0xDB;

bool IsRestart(int code) { return code >= 0xD0 && code <= 0xD7; }
// Every start of frame but the progressive Huffman one: baseline, sequential, lossless, arithmetic.
bool IsOtherFrame(int code) {
    return code >= 0xC0 && code <= 0xCF && code != kProgressiveFrame && code != kHuffmanTables && code != kExtensions &&
           code != kArithmeticConditioning;
}

class Splitter {
public:
    Splitter(const QByteArray& bytes, int stages)
        : data(reinterpret_cast<const uchar*>(bytes.constData())), size(bytes.size()), stages(stages) {}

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
                return Complete() ? std::optional(Streams()) : std::nullopt;
            }
            // Standalone markers have no place between segments; the others are followed by their length.
            if (code == 0x00 || code == 0x01 || code == kStartOfImage || IsRestart(code) || at + 4 > size) return {};
            const qsizetype length = data[at + 2] << 8 | data[at + 3];
            if (length < 2 || at + 2 + length > size) return {};
            if (IsOtherFrame(code) || code == kArithmeticConditioning || code == kLineCount) return {};
            // A stage latches a component's tables at its own first scan of it, not the file's.
            if (code == kQuantizationTables && scanned) return {};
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
        const qsizetype height = data[at + 5] << 8 | data[at + 6], width = data[at + 7] << 8 | data[at + 8];
        int widest = 1, tallest = 1;
        for (int k = 0; k < kComponents; ++k) {
            ids[k] = data[at + 10 + 3 * k];
            for (int j = 0; j < k; ++j)
                if (ids[j] == ids[k]) return false;
            widest = std::max(widest, data[at + 11 + 3 * k] >> 4);
            tallest = std::max(tallest, data[at + 11 + 3 * k] & 15);
        }
        // Each component's blocks, as its sampling factors make them (libjpeg rounds up each way).
        for (int k = 0; k < kComponents; ++k) {
            const int across = data[at + 11 + 3 * k] >> 4, down = data[at + 11 + 3 * k] & 15;
            if (across == 0 || down == 0) return false;
            const qsizetype samplesAcross = (width * across + widest - 1) / widest;
            const qsizetype samplesDown = (height * down + tallest - 1) / tallest;
            blocks[k] = ((samplesAcross + 7) / 8) * ((samplesDown + 7) / 8);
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
        scanned = true;
        // What a scan costs to decode: its entropy data, and a visit to each block of each of its
        // components (a DC scan's bytes are few, but it visits every block of the frame).
        qsizetype cost = end - at;
        for (int k = 0; k < count; ++k) cost += blocks[members[k]];
        if (dc) {
            for (int k = 0; k < kComponents; ++k) AddScan(k, at, end - at, cost);
        } else {
            AddScan(members[0], at, end - at, cost);
        }
        return end;
    }

    bool Complete() const {
        for (const auto& bits : precision)
            for (int b : bits)
                if (b != 0) return false;
        return frame;
    }

    // A marker segment: every stage of every stream reads it.
    void AddToAll(qsizetype offset, qsizetype length) {
        for (auto& parts : entries) parts.push_back({{offset, length}, -1});
    }
    void AddScan(int component, qsizetype offset, qsizetype length, qsizetype cost) {
        entries[size_t(component)].push_back({{offset, length}, int(scanCosts[size_t(component)].size())});
        scanCosts[size_t(component)].push_back(cost);
    }

    ComponentStreams Streams() const {
        const std::array<int, kComponents> counts = StageCounts();
        ComponentStreams streams;
        for (size_t k = 0; k < kComponents; ++k) {
            const std::vector<int> stageOf = CutIntoStages(scanCosts[k], counts[k]);
            streams[k].resize(size_t(counts[k]));
            for (const Entry& entry : entries[k]) {
                for (int stage = 0; stage < counts[k]; ++stage) {
                    if (entry.scan >= 0 && stageOf[size_t(entry.scan)] != stage) continue;
                    if (entry.scan >= 0) ++streams[k][size_t(stage)].scans;
                    std::vector<JpegPiece>& pieces = streams[k][size_t(stage)].pieces;
                    if (!pieces.empty() && pieces.back().offset + pieces.back().length == entry.piece.offset) {
                        pieces.back().length += entry.piece.length;
                    } else {
                        pieces.push_back(entry.piece);
                    }
                }
            }
        }
        return streams;
    }

    // Stages a component: one each, then one more at a time to the stream whose largest stage is
    // largest, while that makes it smaller and the budget lasts.
    std::array<int, kComponents> StageCounts() const {
        std::array<int, kComponents> counts{1, 1, 1};
        for (int spare = stages - kComponents; spare > 0; --spare) {
            size_t longest = 0;
            qsizetype longestSize = -1;
            for (size_t k = 0; k < kComponents; ++k) {
                const qsizetype largest = LargestStage(scanCosts[k], counts[k]);
                if (largest > longestSize) longest = k, longestSize = largest;
            }
            if (counts[longest] >= int(scanCosts[longest].size()) ||
                LargestStage(scanCosts[longest], counts[longest] + 1) >= longestSize)
                break;
            ++counts[longest];
        }
        return counts;
    }

    static qsizetype LargestStage(const std::vector<qsizetype>& costs, int count) {
        const std::vector<int> stageOf = CutIntoStages(costs, count);
        std::vector<qsizetype> totals(size_t(count), 0);
        for (size_t scan = 0; scan < costs.size(); ++scan) totals[size_t(stageOf[scan])] += costs[scan];
        return *std::max_element(totals.begin(), totals.end());
    }

    struct Entry {
        JpegPiece piece;
        int scan = -1;  // the component's scan it is, -1 for a marker segment
    };

    const uchar* data;
    qsizetype size;
    int stages;
    bool frame = false;
    bool scanned = false;  // a scan has been read
    std::array<int, kComponents> ids{};
    // Per component and coefficient: the bits still to come (libjpeg's coef_bits), -1 before any.
    std::array<std::array<int, kCoefficients>, kComponents> precision = [] {
        std::array<std::array<int, kCoefficients>, kComponents> all{};
        for (auto& bits : all) bits.fill(-1);
        return all;
    }();
    std::array<std::vector<Entry>, kComponents> entries;        // per stream, in the file's order
    std::array<std::vector<qsizetype>, kComponents> scanCosts;  // per stream, each scan's cost
    std::array<qsizetype, kComponents> blocks{};                // per component
};

}  // namespace

std::optional<ComponentStreams> SplitComponentStreams(const QByteArray& bytes, int stages) {
    return Splitter(bytes, std::max(stages, kComponents)).Run();
}

std::vector<int> CutIntoStages(const std::vector<qsizetype>& costs, int stages) {
    const int n = int(costs.size());
    stages = std::clamp(stages, 1, std::max(n, 1));
    if (n == 0) return {};
    // least[s][i]: the least largest total when the first i scans make s stages; cut[s][i]: where
    // the last of those stages starts.
    constexpr qsizetype kNone = std::numeric_limits<qsizetype>::max();
    std::vector<qsizetype> before(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i) before[size_t(i) + 1] = before[size_t(i)] + costs[size_t(i)];
    std::vector<std::vector<qsizetype>> least(size_t(stages) + 1, std::vector<qsizetype>(size_t(n) + 1, kNone));
    std::vector<std::vector<int>> cut(size_t(stages) + 1, std::vector<int>(size_t(n) + 1, 0));
    least[0][0] = 0;
    for (int s = 1; s <= stages; ++s)
        for (int i = s; i <= n; ++i)
            for (int j = s - 1; j < i; ++j) {
                if (least[size_t(s) - 1][size_t(j)] == kNone) continue;
                const qsizetype largest =
                    std::max(least[size_t(s) - 1][size_t(j)], before[size_t(i)] - before[size_t(j)]);
                if (largest < least[size_t(s)][size_t(i)]) {
                    least[size_t(s)][size_t(i)] = largest;
                    cut[size_t(s)][size_t(i)] = j;
                }
            }
    std::vector<int> stageOf(size_t(n), 0);
    for (int s = stages, i = n; s > 0; --s) {
        const int j = cut[size_t(s)][size_t(i)];
        for (int scan = j; scan < i; ++scan) stageOf[size_t(scan)] = s - 1;
        i = j;
    }
    return stageOf;
}

}  // namespace vantrel
