/*
 * Splits an animated PNG into frames and plays them back onto one canvas. Open runs Parse, which
 * checks the chunks in file order and collects the header, the shared chunks and each frame's
 * compressed data without decoding pixels. ReadNext then decodes one frame at a time and composes
 * it over what the earlier ones left, so frames can only be read in order. The canvas, the saved
 * area and the pending frame carry that state between calls, and Rewind drops them to begin again
 * at the first frame.
 */
#include "display/decoders/apng_frames.h"

#include "display/decoders/render_limits.h"

#include <QIODevice>
#include <QPainter>

#include <array>
#include <cstdint>

namespace vantrel {

namespace {

constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
constexpr int SignatureBytes = 8;

// PNG numbers are big-endian. The bytes are read as unsigned because a plain char above 0x7f could
// sign-extend and spoil the higher bits.
quint32 ReadU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}
quint16 ReadU16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<quint16>((u[0] << 8) | u[1]);
}
void AppendU32(QByteArray& out, quint32 v) {
    out.append(static_cast<char>(v >> 24));
    out.append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

// The CRC-32 that PNG uses, taken a byte at a time through a table that is built on the first
// call.
quint32 Crc32(const char* data, qsizetype size) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320U ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffU;
    for (qsizetype i = 0; i < size; ++i) c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffU;
}

// Chunks longer than this are not PNG (the format's own bound).
constexpr quint32 MaxChunkBytes = 0x7fffffffU;

}  // namespace

// The length counts the data alone, while the checksum covers the type and the data, hence the
// start taken after the length. An empty IEND comes to 12 bytes: 4 of length, 4 of type and 4 of
// checksum.
void ApngFrames::AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    AppendU32(out, static_cast<quint32>(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    AppendU32(out, Crc32(out.constData() + start, out.size() - start));
}

bool ApngFrames::LooksAnimated(QIODevice& device) {
    if (device.read(SignatureBytes) != QByteArray(Signature, SignatureBytes)) return false;
    // Walks the chunk headers, skipping their data, until the image data or the animation chunk.
    for (int chunks = 0; chunks < 1000; ++chunks) {
        const QByteArray head = device.read(8);
        if (head.size() != 8) return false;
        const quint32 length = ReadU32(head.constData());
        const QByteArray type = head.mid(4);
        if (type == "acTL") return true;
        if (type == "IDAT" || type == "IEND" || length > MaxChunkBytes) return false;
        // The extra 4 bytes are the chunk's checksum, which is not verified here; Parse does that.
        if (!device.seek(device.pos() + qint64(length) + 4)) return false;
    }
    return false;
}

// Parse fills the members as it goes, so a failure halfway has to clear them again. Rewind also
// drops the pending pointer, which refers into the old frames.
bool ApngFrames::Open(const QByteArray& bytes) {
    header.clear();
    shared.clear();
    frames.clear();
    canvasSize = QSize();
    Rewind();
    if (Parse(bytes)) return true;
    header.clear();
    shared.clear();
    frames.clear();
    canvasSize = QSize();
    return false;
}

bool ApngFrames::Parse(const QByteArray& bytes) {
    if (!bytes.startsWith(QByteArray(Signature, SignatureBytes))) return false;

    qint64 declared = -1;  // frames the animation chunk declares
    qint64 sequence = 0;   // the next sequence number expected
    bool seenImageData = false;
    bool defaultIsFrame = false;  // the image data is the first frame
    bool ended = false;
    qsizetype pos = SignatureBytes;
    while (!ended) {
        // 12 bytes is the smallest chunk: length, type and checksum with no data. This check and
        // the length check below keep the later reads of this chunk inside the buffer.
        if (bytes.size() - pos < 12) return false;
        const char* p = bytes.constData() + pos;
        const quint32 length = ReadU32(p);
        if (length > MaxChunkBytes || qint64(length) > bytes.size() - pos - 12) return false;
        const QByteArray type(p + 4, 4);
        const char* data = p + 8;
        if (Crc32(p + 4, qsizetype(length) + 4) != ReadU32(data + length)) return false;
        const qsizetype whole = qsizetype(length) + 12;
        pos += whole;

        if (header.isEmpty() && type != "IHDR") return false;
        if (type == "IHDR") {
            if (!header.isEmpty() || length != 13) return false;
            header = QByteArray(data, 13);
            // Capped before the cast, so a huge unsigned size cannot turn into a negative int.
            canvasSize = QSize(static_cast<int>(std::min<quint32>(ReadU32(data), INT32_MAX)),
                               static_cast<int>(std::min<quint32>(ReadU32(data + 4), INT32_MAX)));
            if (!IsRenderableSize(canvasSize)) return false;
        } else if (type == "acTL") {
            if (declared >= 0 || seenImageData || length != 8) return false;
            declared = ReadU32(data);
            if (declared < 1 || declared > MaxFrames) return false;
        } else if (type == "fcTL") {
            // fcTL and fdAT chunks share one sequence: a file may run fcTL 0, fcTL 1, fdAT 2, and
            // a gap or a repeat is refused.
            if (declared < 0 || length != 26 || ReadU32(data) != sequence) return false;
            ++sequence;
            if (qint64(frames.size()) >= declared) return false;
            if (!frames.empty() && frames.back().data.isEmpty()) return false;  // a frame without data
            const qint64 w = ReadU32(data + 4), h = ReadU32(data + 8);
            const qint64 x = ReadU32(data + 12), y = ReadU32(data + 16);
            const int num = ReadU16(data + 20);
            // A denominator of 0 counts as hundredths of a second, so 5/0 gives 50 ms. The
            // division below drops the fraction: 1/30 gives 33 ms.
            const int den = ReadU16(data + 22) == 0 ? 100 : ReadU16(data + 22);
            const int dispose = static_cast<unsigned char>(data[24]);
            const int blend = static_cast<unsigned char>(data[25]);
            // The sums are 64-bit, so an offset near the 32-bit limit cannot wrap round and pass
            // as inside the canvas.
            if (w < 1 || h < 1 || x + w > canvasSize.width() || y + h > canvasSize.height()) return false;
            if (dispose > 2 || blend > 1) return false;
            Frame frame;
            frame.rect = QRect(int(x), int(y), int(w), int(h));
            frame.delayMs = static_cast<int>(qint64(num) * 1000 / den);
            // The enumerators stand in the order of the file's values 0, 1 and 2, and the range
            // check above keeps the cast to those.
            frame.dispose = static_cast<Dispose>(dispose);
            frame.blendOver = blend == 1;
            if (frames.empty()) {
                // The first frame covers the canvas, and has nothing before it to go back to.
                if (frame.rect != QRect(QPoint(), canvasSize)) return false;
                if (frame.dispose == Dispose::Previous) frame.dispose = Dispose::Background;
                // An fcTL ahead of the image data makes IDAT the first frame. Otherwise IDAT is a
                // separate still picture, whose data is not kept, and the first frame takes its
                // data from fdAT.
                defaultIsFrame = !seenImageData;
            }
            frames.push_back(std::move(frame));
        } else if (type == "IDAT") {
            if (declared < 0) return false;  // a still PNG
            seenImageData = true;
            if (defaultIsFrame) {
                if (frames.size() != 1) return false;
                frames.back().data.append(data, length);
            }
        } else if (type == "fdAT") {
            if (length < 4 || ReadU32(data) != sequence || frames.empty() || !seenImageData) return false;
            ++sequence;
            if (frames.size() == 1 && defaultIsFrame) return false;  // the first frame's data is IDAT
            // The first 4 bytes are the sequence number; the rest continues the frame's compressed
            // stream.
            frames.back().data.append(data + 4, length - 4);
        } else if (type == "IEND") {
            ended = true;
        } else if (!seenImageData) {
            // Palette, transparency, colour space and the like: every frame decodes with them.
            shared.append(p, whole);
        }
    }
    // Frames followed by another fcTL were checked for data there; the last one has none after it,
    // so it is checked here.
    return seenImageData && qint64(frames.size()) == declared && frames.size() >= 2 && !frames.back().data.isEmpty();
}

void ApngFrames::Rewind() {
    next = 0;
    canvas = QImage();
    saved = QImage();
    pending = nullptr;
}

// Only the width and height of the header are replaced; the 5 bytes from offset 8 on, such as bit
// depth and colour type, are the file's own. An image of another size than the frame's counts as a
// failure.
QImage ApngFrames::Decode(const Frame& frame) const {
    QByteArray png(Signature, SignatureBytes);
    QByteArray ihdr;
    AppendU32(ihdr, static_cast<quint32>(frame.rect.width()));
    AppendU32(ihdr, static_cast<quint32>(frame.rect.height()));
    ihdr.append(header.mid(8));
    AppendChunk(png, "IHDR", ihdr);
    png.append(shared);
    AppendChunk(png, "IDAT", frame.data);
    AppendChunk(png, "IEND", QByteArray());
    QImage image;
    if (!image.loadFromData(png, "PNG") || image.size() != frame.rect.size()) return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool ApngFrames::ReadNext(QImage& image, int& delayMs) {
    if (next >= frames.size()) return false;
    const Frame& frame = frames[next];
    const QImage drawn = Decode(frame);
    // Returning before anything has changed leaves the canvas and the position as they were, so
    // the next call tries the same frame again.
    if (drawn.isNull()) return false;
    if (canvas.isNull()) {
        canvas = QImage(canvasSize, QImage::Format_ARGB32_Premultiplied);
        if (canvas.isNull()) return false;
        canvas.fill(Qt::transparent);
    }
    // Disposal waits until the next frame is read, because the frame on show must stay whole until
    // then.
    if (pending && pending->dispose != Dispose::None) {
        // The frame shown before goes as it asked: its area cleared, or given back what it covered.
        QPainter painter(&canvas);
        // Source mode overwrites the pixels. With the default mode a transparent fill would change
        // nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (pending->dispose == Dispose::Background) {
            painter.fillRect(pending->rect, Qt::transparent);
        } else if (!saved.isNull()) {
            painter.drawImage(pending->rect.topLeft(), saved);
        }
    }
    // Taken after the disposal above and before the drawing below, so it holds exactly what this
    // frame is about to cover.
    saved = frame.dispose == Dispose::Previous ? canvas.copy(frame.rect) : QImage();
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(frame.blendOver ? QPainter::CompositionMode_SourceOver
                                                   : QPainter::CompositionMode_Source);
        painter.drawImage(frame.rect.topLeft(), drawn);
    }
    // The pointer stays good between calls because frames changes only in Open, which also
    // rewinds.
    pending = &frame;
    ++next;
    // The caller's image shares the canvas pixels until the next call paints, when Qt's
    // copy-on-write gives the canvas its own.
    image = canvas;
    delayMs = frame.delayMs;
    return true;
}

}  // namespace vantrel
