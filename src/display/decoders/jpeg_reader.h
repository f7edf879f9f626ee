#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace vantrel {

struct JpegPiece;

// Coefficient buffers kept from one progressive decode to the next: a fresh buffer's pages are
// cleared by the kernel at their first touch, some 100 ms of system time for the three streams of
// a 5120 x 2880 picture, against a few ms to clear a kept one. At most kKept buffers are kept,
// and the system may take their pages back when it runs short (they are handed back lazily freed).
class CoefficientBlockPool {
public:
    static constexpr size_t kKept = 9;  // three streams of three components

    CoefficientBlockPool() = default;
    ~CoefficientBlockPool();
    CoefficientBlockPool(const CoefficientBlockPool&) = delete;
    CoefficientBlockPool& operator=(const CoefficientBlockPool&) = delete;

    struct Block {
        void* address = nullptr;
        size_t bytes = 0;  // mapped
    };
    // A block of at least `bytes`: a kept one (its first `bytes` cleared when `zero`), else one
    // fresh from the system (zero); a null address when none can be mapped.
    Block Take(size_t bytes, bool zero);
    void Give(Block block);

private:
    std::mutex mutex;
    std::vector<Block> kept;
};

// The stages of one component stream (see ComponentStreams) decoding at once, each on its own
// thread with its own reader: their coefficient buffers are one, and a stage decodes a row of
// blocks only once the stage before it is done with that row. A stop, or Abort (a stage that
// failed), makes every stage that waits give up as at an error.
class JpegStagePipeline {
public:
    // `component`: the one whose coefficients the stream makes; the other buffers hold only what
    // its DC scans write and are read by nothing kept, so they need not start cleared. `pool` lends
    // the buffers and takes them back at the pipeline's end.
    JpegStagePipeline(int stages, std::stop_token stop, int component, CoefficientBlockPool& pool);
    ~JpegStagePipeline();
    JpegStagePipeline(const JpegStagePipeline&) = delete;
    JpegStagePipeline& operator=(const JpegStagePipeline&) = delete;

    void Abort();
    // `stage` is done with every row of blocks (in iMCU rows) above `rows`, or with all of them.
    void Reached(int stage, int rows);
    void Finished(int stage);
    // Until the stage before `stage` is done with row `row`; false when the pipeline is aborted.
    bool WaitFor(int stage, int row);
    // The stream's `index`th coefficient buffer of `bytes` (the buffer of component `index`), made
    // at the first ask and kept to the pipeline's end; null when it cannot be had or was asked with
    // another size.
    void* SharedBlock(size_t index, size_t bytes);

private:
    struct Block {
        CoefficientBlockPool::Block mapped;
        size_t bytes = 0;  // asked for
    };
    std::unique_ptr<std::atomic<int>[]> progress;  // per stage: the rows above this one are done
    int stages;
    int component;
    CoefficientBlockPool& pool;
    std::atomic<bool> aborted{false};
    std::mutex mutex;  // for the blocks
    std::vector<Block> blocks;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

// A reader's place in a stage pipeline: `stage` of the pipeline, whose stream has `scans` scans.
struct JpegStageSeat {
    JpegStagePipeline* pipeline = nullptr;
    int stage = 0;
    int scans = 0;
};

// One libjpeg decompression over bytes that the caller keeps alive. libjpeg reports a fatal error
// by jumping out of the call; every call into it sits in one of the small functions here, each with
// its own jump target and no object with a destructor in its frame, so an error becomes a false
// result and the reader is spent (every later call is false too). Warnings (a cut file, corrupt
// entropy data) are not errors: libjpeg goes on, and the rows it has no data for come out grey.
//
// `stop` is looked at at each of libjpeg's steps (a row group read in an input pass, a row group
// decoded or passed over): once it is requested the call under way gives up as at an error and
// Stopped() tells why. `step` (a test's hook) runs at each of those steps, before the look.
class JpegReader {
public:
    explicit JpegReader(const QByteArray& bytes, std::stop_token stop = {}, std::function<void()> step = {});
    // Reads the runs `pieces` of `bytes` one after another, as one file; with a seat, as a stage
    // of a pipeline.
    JpegReader(const QByteArray& bytes, std::vector<JpegPiece> pieces, std::stop_token stop = {},
               std::function<void()> step = {}, JpegStageSeat seat = {});
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Reads the markers up to the first scan; false when they are not a readable JPEG frame.
    bool ReadHeader();
    // The frame's size; valid after ReadHeader.
    QSize NaturalSize() const;
    // What a row holds. kRgb32: QImage::Format_RGB32 (grayscale and RGB frames too), except CMYK
    // and YCCK frames, whose rows come out as four bytes C, M, Y, K per pixel (see IsCmyk). For a
    // YCbCr frame decoded from a component stream, with no block smoothing: kLuma one byte Y a
    // pixel (only Y is made); kBlueChroma and kRedChroma three bytes Y, Cb, Cr of which only Cb,
    // or only Cr, is made (the other two hold nothing of use).
    enum class Samples { kRgb32, kLuma, kBlueChroma, kRedChroma };
    // Starts the decode at 1/denominator (1, 2, 4 or 8) of the natural size. `fast` trades the
    // accurate IDCT and smooth chroma upsampling for speed, for output that is reduced afterwards.
    bool Start(int denominator, bool fast, Samples samples = Samples::kRgb32);
    bool IsCmyk() const;
    // Whether the frame is stored as YCbCr (as libjpeg reads its markers), valid after ReadHeader.
    bool IsYCbCr() const;
    // What the frame's coefficients take in memory: a frame of several scans keeps them all.
    qint64 CoefficientBytes() const;
    // Whether the frame's data come in one scan (baseline and sequential files), so that rows can
    // be skipped by entropy decoding alone; valid after ReadHeader.
    bool IsSingleScan() const;
    QSize OutputSize() const;
    // Output rows per row of MCUs, the unit in which libjpeg decodes; valid after Start.
    int RowsPerGroup() const;
    int RowsRead() const;
    // Decodes rows until RowsRead() reaches `end`; `rows` points at every output row.
    bool ReadRows(uchar* const* rows, int end);
    // Passes over rows until RowsRead() reaches `end` without making their pixels; the rows after
    // come out exactly as in a decode from the top.
    bool SkipRows(int end);
    // Reads what follows the last row up to the end marker, as a complete decode must.
    bool Finish();
    // For a stage of a pipeline that makes no rows: decodes its scans into the coefficient buffers
    // up to the end marker, after ReadHeader and instead of Start.
    bool ConsumeScans();
    // The reader gave up because its stop was asked for (not for a fault in the bytes).
    bool Stopped() const;

    struct State;

private:
    std::unique_ptr<State> state;
};

}  // namespace vantrel
