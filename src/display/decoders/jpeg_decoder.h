#pragma once

#include "display/decoders/jpeg_reader.h"
#include "display/decoders/jpeg_streams.h"
#include "display/decoders/kept_threads.h"
#include "display/decoders/picture_decoder.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

class JpegReader;

// JPEG straight through libjpeg. The size comes from the header alone. A draw decodes at the
// smallest of the DCT's fast scales (1/8, 1/4, 1/2, 1/1) that still covers the target and, when
// that is larger than the target, reduces it by area averaging as the rows come. The accurate IDCT
// and smooth chroma upsampling give way to the fast ones only for a reduction by 3/2 or more, which
// averages their errors away. Grayscale, RGB, CMYK and YCCK frames, baseline and progressive; Exif
// orientation is not applied (the stored pixels as they are).
//
// A large single-scan picture is decoded in bands of rows on several threads: each thread has its
// own decompressor and passes over the rows above its band by entropy decoding alone (about half
// the cost of decoding them), so the bands come out exactly as one decode from the top would make
// them. The upper bands are taller, as the lower ones have more to pass over.
//
// A large progressive YCbCr frame, whose entropy decoding is sequential within each scan and the
// long part, is decoded as three component streams (see SplitComponentStreams) at the same scale,
// each on a thread per stage; the rows are joined and converted to RGB32 with libjpeg's own arithmetic, so
// the picture is exactly the one-stream decode's. Each stream keeps a whole coefficient buffer:
// only while three of them and the planes fit in half of what a decode may take now
// (DecodeMemoryBudget), else one stream. A large progressive greyscale frame is decoded as stages
// of its one stream (see SplitScanStages), each on a thread of its own.

class JpegDecoder final : public PooledPictureDecoder {
public:
    static constexpr int kDecodingThreads = 3;

    // `decodingThreads`: at most this many bands, 1 for one decode from the top (and no component
    // streams, which take three, nor stages). `stageThreads`: at most this many threads for the
    // stages of the component streams (three at least, one a stream) or of a greyscale frame; a
    // frame of the usual ten scans has 14.
    static constexpr int kMostStageThreads = 16;
    explicit JpegDecoder(int decodingThreads = kDecodingThreads,
                         int stageThreads = KeptThreads::PerDecode(kMostStageThreads))
        : decodingThreads(decodingThreads), stageThreads(std::max(stageThreads, 3)) {}

    QSize ReadSize(const QByteArray& bytes) const override;
    // At `target` clamped to `natural` per side (and to the render limits); a null image when
    // libjpeg fails anywhere, as Qt's reader did. A cut file shows what it holds, the rest grey.
    // The raster drawn and the full-scale one a reduction reads come from `pool`; the full-scale one
    // goes back to it after the reduction.
    QImage RenderPooled(const QByteArray& bytes, QSize natural, QSize target, RasterPool& pool,
                        std::stop_token stop = {}) const override;
    // Each call has its own decompressors; its band tasks run on kept threads and end before it
    // returns.
    bool IsReentrant() const override { return true; }

    // How a draw at `target` decodes the frame: as one stream (in bands where it has one scan), as
    // component streams, or, a progressive greyscale frame, as stages of its one stream.
    enum class Split { kOneStream, kComponentStreams, kScanStages };
    Split SplitFor(const QByteArray& bytes, QSize target) const;

    // A stop is seen at each row group, in the input passes of a progressive frame and in every
    // band's (or component stream's) thread. Test hook: runs at each of those steps, on the thread
    // making it.
    std::function<void()> stepHook;

private:
    std::optional<ComponentStreams> ComponentStreamsFor(const QByteArray& bytes, const JpegReader& reader,
                                                        QSize scaled) const;
    std::optional<std::vector<JpegStage>> ScanStagesFor(const QByteArray& bytes, const JpegReader& reader) const;

    int decodingThreads;
    int stageThreads;
    // The component streams' coefficient buffers, kept for the next decode (shared by copies).
    std::shared_ptr<CoefficientBlockPool> blockPool = std::make_shared<CoefficientBlockPool>();
};

}  // namespace vantrel
