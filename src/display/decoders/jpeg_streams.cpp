#include "display/decoders/jpeg_streams.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace vantrel {

namespace {

constexpr int kComponents = 3;  // the most a split frame has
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
    Splitter(const QByteArray& bytes, int stages, int components)
        : data(reinterpret_cast<const uchar*>(bytes.constData())),
          size(bytes.size()),
          stages(stages),
          components(components) {}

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
        if (frame || length != 8 + 3 * components || data[at + 4] != 8 || data[at + 9] != components) return false;
        const qsizetype height = data[at + 5] << 8 | data[at + 6], width = data[at + 7] << 8 | data[at + 8];
        int widest = 1, tallest = 1;
        for (int k = 0; k < components; ++k) {
            ids[k] = data[at + 10 + 3 * k];
            for (int j = 0; j < k; ++j)
                if (ids[j] == ids[k]) return false;
            widest = std::max(widest, data[at + 11 + 3 * k] >> 4);
            tallest = std::max(tallest, data[at + 11 + 3 * k] & 15);
        }
        // Each component's blocks, as its sampling factors make them (libjpeg rounds up each way).
        for (int k = 0; k < components; ++k) {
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
        if (count < 1 || count > components || length != 6 + 2 * count) return -1;
        std::array<int, kComponents> members{};
        for (int k = 0; k < count; ++k) {
            const int id = data[at + 5 + 2 * k];
            int index = 0;
            while (index < components && ids[index] != id) ++index;
            if (index == components) return -1;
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
            for (int k = 0; k < components; ++k) AddScan(k, at, end - at, cost);
        } else {
            AddScan(members[0], at, end - at, cost);
        }
        return end;
    }

    bool Complete() const {
        for (int k = 0; k < components; ++k)
            for (int b : precision[size_t(k)])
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
        for (size_t k = 0; k < size_t(components); ++k) {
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

    // Stages a component: one each, then one more at a time to the stream with the most cost a
    // stage, while it has scans to spare and the budget lasts. A stage reads its scans one after
    // another and the next stage follows only its last, so a scan a stage is best.
    std::array<int, kComponents> StageCounts() const {
        std::array<int, kComponents> counts{1, 1, 1};
        for (int spare = stages - components; spare > 0; --spare) {
            int most = -1;
            double mostCost = 0;
            for (int k = 0; k < components; ++k) {
                const std::vector<qsizetype>& costs = scanCosts[size_t(k)];
                if (counts[size_t(k)] >= int(costs.size())) continue;
                const double cost =
                    double(std::accumulate(costs.begin(), costs.end(), qsizetype(0))) / counts[size_t(k)];
                if (most < 0 || cost > mostCost) most = k, mostCost = cost;
            }
            if (most < 0) break;
            ++counts[size_t(most)];
        }
        return counts;
    }

    struct Entry {
        JpegPiece piece;
        int scan = -1;  // the component's scan it is, -1 for a marker segment
    };

    const uchar* data;
    qsizetype size;
    int stages;
    int components;  // the frame's: 3, or 1 for a frame of one component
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
    return Splitter(bytes, std::max(stages, kComponents), kComponents).Run();
}

std::optional<std::vector<JpegStage>> SplitScanStages(const QByteArray& bytes, int stages) {
    std::optional<ComponentStreams> streams = Splitter(bytes, std::max(stages, 1), 1).Run();
    if (!streams) return {};
    return std::move((*streams)[0]);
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
