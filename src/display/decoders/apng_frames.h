#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

class QIODevice;

namespace vantrel {

// The frames of an animated PNG, composed one after the other on the full canvas. The chunks are
// checked when opened (checksums, sequence order, every frame inside the canvas, sizes within the
// render bounds, a bounded frame count); each frame is then decoded when it is read: its data
// becomes a PNG of its own (the file's header with the frame's size, the palette, transparency and
// the other chunks before the image data, then the frame's data) read by QImage.
class ApngFrames {
public:
    // The most frames a file may declare.
    static constexpr int MaxFrames = 10000;

    // True when the device holds a PNG with an animation chunk before its image data. Reads only
    // the chunk headers up to there; the position is left where it ends.
    static bool LooksAnimated(QIODevice& device);

    // Takes the file's bytes; false (and nothing to read) when they are no valid animated PNG of
    // more than one frame.
    bool Open(const QByteArray& bytes);
    int FrameCount() const { return static_cast<int>(frames.size()); }
    QSize CanvasSize() const { return canvasSize; }
    // Composes the next frame into `image` with its delay in milliseconds (as the file gives it:
    // 0 when it gives none); false after the last frame or when a frame cannot be decoded.
    bool ReadNext(QImage& image, int& delayMs);
    // The next ReadNext gives the first frame again.
    void Rewind();

    // Appends one PNG chunk: its length, `type` (four letters), `data` and its checksum.
    static void AppendChunk(QByteArray& out, const char* type, const QByteArray& data);

private:
    enum class Dispose { None, Background, Previous };
    struct Frame {
        QRect rect;
        int delayMs = 0;
        Dispose dispose = Dispose::None;
        bool blendOver = false;
        QByteArray data;  // the frame's compressed image data, joined
    };
    bool Parse(const QByteArray& bytes);
    QImage Decode(const Frame& frame) const;

    QByteArray header;  // IHDR's data
    QByteArray shared;  // the chunks copied into every frame, whole
    QSize canvasSize;
    std::vector<Frame> frames;
    std::size_t next = 0;
    QImage canvas;
    QImage saved;                    // the canvas under the last frame, when it is to be restored
    const Frame* pending = nullptr;  // the frame shown, to be disposed of before the next
};

}  // namespace vantrel
