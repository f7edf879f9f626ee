/*
 * Turns a picture into the bytes of a single-frame GIF. EncodeGif has ToPalette reduce the picture
 * to 8-bit indices and a colour table, writes the header, table and image descriptor, then hands
 * the indices to CompressPixels. That function replaces repeated pixel strings by LZW codes, which
 * CodeWriter packs into length-prefixed blocks. From the header on, everything is appended to one
 * QByteArray, so the order of the calls is the layout of the file.
 */
#include "gif_file.h"

#include <QHash>
#include <QImage>

#include <algorithm>
#include <climits>

#include <cstdint>
#include <vector>

namespace vantrel::generator {

namespace {

constexpr int MinCodeSize = 8;  // 8-bit pixels
constexpr int ClearCode = 1 << MinCodeSize;
constexpr int EndCode = ClearCode + 1;
constexpr int MaxCode = 4095;  // codes are at most 12 bits

// Low byte first, as GIF stores its numbers: 2400 is 0x0960 and becomes 0x60, 0x09. Only 16 bits
// are kept, so v has to lie in 0..65535.
void PutU16(QByteArray& out, int v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// Packs variable-width codes least significant bit first into 255-byte data sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& out) : out(out) {}

    void Write(int code, int width) {
        // At most 7 bits are left from the previous call and a code adds at most 12, so no more
        // than 19 of the 32 bits are in use.
        bits |= static_cast<std::uint32_t>(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            PutByte(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    }

    void Finish() {
        if (bitCount > 0) PutByte(static_cast<char>(bits & 0xFF));
        bits = 0;
        bitCount = 0;
        FlushBlock();
        out.append('\0');  // block terminator
    }

private:
    void PutByte(char b) {
        block.append(b);
        if (block.size() == 255) FlushBlock();
    }
    void FlushBlock() {
        // A block of length 0 would read as the terminator. Finish arrives here with an empty
        // block when the data ended exactly on a full one.
        if (block.isEmpty()) return;
        out.append(static_cast<char>(block.size()));
        out.append(block);
        block.clear();
    }

    QByteArray& out;
    QByteArray block;
    std::uint32_t bits = 0;
    int bitCount = 0;
};

void CompressPixels(const QImage& indexed, QByteArray& out) {
    out.append(static_cast<char>(MinCodeSize));
    CodeWriter writer(out);
    // children[code * 256 + pixel] = the code of that string extended by pixel, or -1.
    std::vector<std::int16_t> children(static_cast<std::size_t>(MaxCode + 1) * 256, -1);
    // One bit wider than the pixels, because 256 and 257 are the clear and end codes; the first
    // string gets 258.
    int codeSize = MinCodeSize + 1;
    int lastCode = EndCode;
    writer.Write(ClearCode, codeSize);

    // The code of the longest string matched so far, -1 before the first pixel. Four pixels of
    // index 7 give clear, 7, 258, 7, end: the second pixel creates 258 for the pair 7 7, and the
    // second and third together then match it.
    int current = -1;
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            const int pixel = row[x];
            if (current < 0) {
                current = pixel;
                continue;
            }
            auto& child = children[static_cast<std::size_t>(current) * 256 + static_cast<std::size_t>(pixel)];
            if (child >= 0) {
                current = child;
                continue;
            }
            writer.Write(current, codeSize);
            child = static_cast<std::int16_t>(++lastCode);
            // The width grows to 10 bits when code 512 is assigned, not 511, because a decoder's
            // table runs one entry behind. Any other moment would put the two out of step.
            if (lastCode >= (1 << codeSize)) ++codeSize;
            if (lastCode == MaxCode) {
                // Table full: start afresh, as every decoder expects at 12 bits.
                writer.Write(ClearCode, codeSize);
                std::fill(children.begin(), children.end(), std::int16_t{-1});
                codeSize = MinCodeSize + 1;
                lastCode = EndCode;
            }
            current = pixel;
        }
    }
    if (current >= 0) writer.Write(current, codeSize);
    writer.Write(EndCode, codeSize);
    writer.Finish();
}

// The 256 most frequent colours: the flat areas of a drawing keep their exact colour (no dither
// noise), anti-aliased edges take the nearest one.
QImage ToPalette(const QImage& picture, QList<QRgb>& palette) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) ++counts[row[x] | 0xFF000000u];
    }
    std::vector<std::pair<int, QRgb>> byCount;
    byCount.reserve(static_cast<std::size_t>(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) byCount.emplace_back(it.value(), it.key());
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        // Equal counts are ordered by colour value, since the iteration order of QHash is not
        // fixed and could otherwise change the palette between runs.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    palette.clear();
    for (std::size_t i = 0; i < byCount.size() && palette.size() < 256; ++i) palette.push_back(byCount[i].second);

    QHash<QRgb, uchar> nearest;
    auto indexOf = [&](QRgb c) {
        const auto found = nearest.constFind(c);
        if (found != nearest.cend()) return found.value();
        int best = 0, bestDistance = INT_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                      db = qBlue(c) - qBlue(palette[i]);
            // Green weighs most and blue least. A colour that is in the palette has distance 0 and
            // maps to itself; on a tie the earlier entry wins.
            const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (distance < bestDistance) bestDistance = distance, best = i;
        }
        nearest.insert(c, static_cast<uchar>(best));
        return static_cast<uchar>(best);
    };
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) out[x] = indexOf(in[x] | 0xFF000000u);
    }
    // Padding comes after the mapping, so no pixel refers to a filler entry, yet the table has the
    // 256 entries that the header announces.
    palette.resize(256, qRgb(0, 0, 0));
    return indexed;
}

}  // namespace

QByteArray EncodeGif(const QImage& picture) {
    QList<QRgb> palette;
    const QImage indexed = ToPalette(picture, palette);

    QByteArray out("GIF89a");
    PutU16(out, indexed.width());
    PutU16(out, indexed.height());
    out.append(static_cast<char>(0xF7));  // global colour table, 8-bit colour, 256 entries
    out.append('\0');                     // background colour index
    out.append('\0');                     // square pixels
    for (QRgb c : palette) {
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append(',');  // image descriptor: the whole screen, no local table, not interlaced
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, indexed.width());
    PutU16(out, indexed.height());
    out.append('\0');
    CompressPixels(indexed, out);
    out.append(';');  // trailer
    return out;
}

}  // namespace vantrel::generator
