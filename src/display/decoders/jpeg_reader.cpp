#include "display/decoders/jpeg_reader.h"

#include "display/decoders/jpeg_streams.h"
#include "display/decoders/render_limits.h"
#include "platform/large_block_allocation.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <new>
#include <utility>

#include <jpeglib.h>
// jerror.h after jpeglib.h, for the warning the memory source gives at the end of the bytes
#include <jerror.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed (JCS_EXT_BGRX)"
#endif

// A coefficient buffer of a frame of several scans (libjpeg's virtual block array, here always
// whole in memory): one block of fresh pages from the system and a pointer to each of its rows.
struct jvirt_barray_control {
    JDIMENSION blocksPerRow = 0;
    JDIMENSION rowCount = 0;
    void* block = nullptr;
    size_t bytes = 0;
    bool shared = false;  // a stage pipeline's, unmapped by it
    JBLOCKROW* rows = nullptr;
};

namespace vantrel {

namespace {

// Format_RGB32 in memory: B, G, R, 0xFF on little-endian machines, 0xFF, R, G, B on big-endian.
constexpr J_COLOR_SPACE kRgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// libjpeg's own working memory (a progressive frame keeps all its coefficients): beyond this it
// asks for backing store, which it has none of, and fails cleanly instead of exhausting memory on a
// header that merely claims a huge frame.
constexpr long kWorkingMemory = 2 * kMaxRenderBytes;
// Row groups passed over between two looks at the stop.
constexpr int kSkipGroups = 8;

struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
};

[[noreturn]] void JumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// A source over runs of one byte array, read one after another. At their end it gives an end
// marker with a warning, as libjpeg's memory source does.
struct PieceSource {
    jpeg_source_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    const uchar* data = nullptr;
    std::vector<JpegPiece> pieces;
    size_t next = 0;
};

constexpr JOCTET kEndMarker[2] = {0xFF, JPEG_EOI};

void InitPieces(j_decompress_ptr) {}
void TermPieces(j_decompress_ptr) {}

boolean FillPieces(j_decompress_ptr info) {
    PieceSource& source = *reinterpret_cast<PieceSource*>(info->src);
    if (source.next < source.pieces.size()) {
        const JpegPiece& piece = source.pieces[source.next++];
        source.base.next_input_byte = source.data + piece.offset;
        source.base.bytes_in_buffer = static_cast<size_t>(piece.length);
    } else {
        WARNMS(info, JWRN_JPEG_EOF);
        source.base.next_input_byte = kEndMarker;
        source.base.bytes_in_buffer = 2;
    }
    return TRUE;
}

void SkipPieces(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        FillPieces(info);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

// libjpeg's progress hook, called at each row group of an input pass and of the output: where a
// stop is noticed.
struct ProgressManager {
    jpeg_progress_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    JpegReader::State* state;
};

}  // namespace

struct JpegReader::State {
    ErrorManager error{};
    jpeg_decompress_struct info{};
    ProgressManager progress{};
    // The coefficient buffers, made at libjpeg's request and freed with the reader.
    std::vector<jvirt_barray_control*> blockArrays;
    void (*realizeOwn)(j_common_ptr) = nullptr;  // libjpeg's own, for its other arrays
    const QByteArray* bytes = nullptr;
    PieceSource pieces{};
    bool fromPieces = false;
    JpegStageSeat seat;
    std::stop_token stop;
    std::function<void()> step;
    bool created = false;
    bool headerRead = false;
    bool started = false;
    bool failed = false;
    bool stopped = false;

    bool Fail() {
        failed = true;
        return false;
    }
    // At one step: true when the stop is asked for (then the reader is spent).
    bool StopAsked() {
        if (step) step();
        if (!stop.stop_requested()) return false;
        stopped = true;
        return true;
    }

    ~State() {
        for (jvirt_barray_control* array : blockArrays) {
            if (array->block && !array->shared) munmap(array->block, array->bytes);
            delete[] array->rows;
            delete array;
        }
    }
};

namespace {

// Fresh pages from the system, zero, on huge pages where the kernel has them.
CoefficientBlockPool::Block MapFresh(size_t bytes) {
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return {};
    PreferHugePages(address, bytes);
    return {address, bytes};
}

// libjpeg's memory manager clears a progressive frame's coefficient buffers itself, in memory from
// the heap, which takes every block of a megabyte or more fresh from the system: for a 5120 x 2880
// frame 88 MB, some 22 000 page faults and a clearing pass over pages that are zero already. These
// three replace its virtual block arrays by blocks mapped from the system, zero as they come and
// backed by huge pages where the kernel has them (a few dozen faults). libjpeg calls them through
// its memory manager's methods; a failure jumps out as any libjpeg error does, and nothing here
// holds anything that needs destroying.
jvirt_barray_ptr RequestBlockArray(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow, JDIMENSION rowCount,
                                   JDIMENSION) {
    auto& state = *static_cast<JpegReader::State*>(info->client_data);
    if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
    auto* array = new (std::nothrow) jvirt_barray_control;
    if (!array) ERREXIT1(info, JERR_OUT_OF_MEMORY, 11);
    array->blocksPerRow = blocksPerRow;
    array->rowCount = rowCount;
    state.blockArrays.push_back(array);
    return array;
}

void RealizeArrays(j_common_ptr info) {
    auto& state = *static_cast<JpegReader::State*>(info->client_data);
    state.realizeOwn(info);
    size_t total = 0;
    for (const jvirt_barray_control* array : state.blockArrays)
        total += size_t(array->blocksPerRow) * array->rowCount * sizeof(JBLOCK);
    // The same bound as libjpeg's own buffers: a header that merely claims a huge frame fails here.
    if (total > static_cast<size_t>(info->mem->max_memory_to_use)) ERREXIT(info, JERR_OUT_OF_MEMORY);
    for (size_t index = 0; index < state.blockArrays.size(); ++index) {
        jvirt_barray_control* array = state.blockArrays[index];
        if (array->block) continue;
        const size_t rowBytes = size_t(array->blocksPerRow) * sizeof(JBLOCK);
        array->bytes = std::max<size_t>(1, rowBytes * array->rowCount);
        void* block = nullptr;
        if (state.seat.pipeline) {
            // Every stage of a pipeline asks for the same buffers in the same order.
            block = state.seat.pipeline->SharedBlock(index, array->bytes);
            if (!block) ERREXIT1(info, JERR_OUT_OF_MEMORY, 12);
            array->shared = true;
        } else {
            block = MapFresh(array->bytes).address;
            if (!block) ERREXIT1(info, JERR_OUT_OF_MEMORY, 12);
        }
        array->block = block;
        array->rows = new (std::nothrow) JBLOCKROW[array->rowCount];
        if (!array->rows) ERREXIT1(info, JERR_OUT_OF_MEMORY, 13);
        for (JDIMENSION row = 0; row < array->rowCount; ++row)
            array->rows[row] = reinterpret_cast<JBLOCKROW>(static_cast<char*>(block) + rowBytes * row);
    }
}

// A stage of a pipeline writes a row of blocks only once the stage before it is done with the row
// (libjpeg writes the buffers only in its input passes, a row of iMCUs at a time; the output pass
// reads them after the last scan). The rows above are done when it comes to a row in its last scan.
JBLOCKARRAY AccessBlockArray(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                             boolean writable) {
    if (!array->rows || first + count > array->rowCount) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    auto& state = *static_cast<JpegReader::State*>(info->client_data);
    if (writable && state.seat.pipeline) {
        const auto& decompress = *reinterpret_cast<j_decompress_ptr>(info);
        const int row = static_cast<int>(decompress.input_iMCU_row);
        if (decompress.input_scan_number >= state.seat.scans) state.seat.pipeline->Reached(state.seat.stage, row);
        if (!state.seat.pipeline->WaitFor(state.seat.stage, row)) {
            state.stopped = state.stop.stop_requested();
            std::longjmp(state.error.jump, 1);
        }
    }
    return array->rows + first;
}

// Leaves libjpeg as an error does (the jump lands in the function that called it).
void CheckStop(j_common_ptr info) {
    JpegReader::State& s = *reinterpret_cast<ProgressManager*>(info->progress)->state;
    if (s.StopAsked()) std::longjmp(s.error.jump, 1);
}

// The functions below are the only places that call libjpeg; each sets the jump target first and
// holds nothing that needs destroying, so a jump out of libjpeg lands on the `if` and unwinds
// nothing.
bool Create(JpegReader::State& s) {
    s.info.err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = JumpOut;
    s.error.base.emit_message = IgnoreMessage;
    s.error.base.output_message = IgnoreOutput;
    if (setjmp(s.error.jump)) return s.Fail();
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.mem->max_memory_to_use = kWorkingMemory;
    s.info.client_data = &s;
    s.realizeOwn = s.info.mem->realize_virt_arrays;
    s.info.mem->request_virt_barray = RequestBlockArray;
    s.info.mem->realize_virt_arrays = RealizeArrays;
    s.info.mem->access_virt_barray = AccessBlockArray;
    if (s.stop.stop_possible() || s.step) {
        s.progress.base.progress_monitor = CheckStop;
        s.progress.state = &s;
        s.info.progress = &s.progress.base;
    }
    // The bytes are read in place; at their end the source supplies an end marker.
    if (s.fromPieces) {
        s.pieces.data = reinterpret_cast<const uchar*>(s.bytes->constData());
        s.pieces.base.init_source = InitPieces;
        s.pieces.base.fill_input_buffer = FillPieces;
        s.pieces.base.skip_input_data = SkipPieces;
        s.pieces.base.resync_to_restart = jpeg_resync_to_restart;
        s.pieces.base.term_source = TermPieces;
        s.info.src = &s.pieces.base;
    } else {
        jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(s.bytes->constData()),
                     static_cast<unsigned long>(s.bytes->size()));
    }
    return true;
}

}  // namespace

JpegReader::JpegReader(const QByteArray& bytes, std::stop_token stop, std::function<void()> step)
    : state(std::make_unique<State>()) {
    state->bytes = &bytes;
    state->stop = std::move(stop);
    state->step = std::move(step);
    Create(*state);
}

JpegReader::JpegReader(const QByteArray& bytes, std::vector<JpegPiece> pieces, std::stop_token stop,
                       std::function<void()> step, JpegStageSeat seat)
    : state(std::make_unique<State>()) {
    state->bytes = &bytes;
    state->pieces.pieces = std::move(pieces);
    state->fromPieces = true;
    state->seat = seat;
    state->stop = std::move(stop);
    state->step = std::move(step);
    Create(*state);
}

JpegReader::~JpegReader() {
    if (state->created) jpeg_destroy_decompress(&state->info);
}

bool JpegReader::ReadHeader() {
    State& s = *state;
    if (s.failed || s.headerRead) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    jpeg_read_header(&s.info, TRUE);
    s.headerRead = true;
    return true;
}

QSize JpegReader::NaturalSize() const {
    if (!state->headerRead) return {};
    return {static_cast<int>(state->info.image_width), static_cast<int>(state->info.image_height)};
}

bool JpegReader::IsCmyk() const {
    return state->headerRead && (state->info.jpeg_color_space == JCS_CMYK || state->info.jpeg_color_space == JCS_YCCK);
}

bool JpegReader::IsYCbCr() const { return state->headerRead && state->info.jpeg_color_space == JCS_YCbCr; }

qint64 JpegReader::CoefficientBytes() const {
    if (!state->headerRead) return 0;
    // As libjpeg's coefficient buffer: each component's blocks, rounded up to whole MCUs.
    const jpeg_decompress_struct& info = state->info;
    qint64 blocks = 0;
    for (int k = 0; k < info.num_components; ++k) {
        const jpeg_component_info& component = info.comp_info[k];
        const qint64 across = (qint64(component.width_in_blocks) + component.h_samp_factor - 1) /
                              component.h_samp_factor * component.h_samp_factor;
        const qint64 down = (qint64(component.height_in_blocks) + component.v_samp_factor - 1) /
                            component.v_samp_factor * component.v_samp_factor;
        blocks += across * down;
    }
    return blocks * qint64(sizeof(JBLOCK));
}

bool JpegReader::Start(int denominator, bool fast, Samples samples) {
    State& s = *state;
    if (s.failed || !s.headerRead || s.started) return false;
    if (samples != Samples::kRgb32 && !IsYCbCr()) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    switch (samples) {
        case Samples::kRgb32: s.info.out_color_space = IsCmyk() ? JCS_CMYK : kRgb32Space; break;
        case Samples::kLuma:
            s.info.out_color_space = JCS_GRAYSCALE;  // libjpeg then makes only the Y component
            s.info.do_block_smoothing = FALSE;
            break;
        case Samples::kBlueChroma:
        case Samples::kRedChroma:
            s.info.out_color_space = JCS_YCbCr;
            s.info.do_block_smoothing = FALSE;
            break;
    }
    s.info.scale_num = 1;
    s.info.scale_denom = static_cast<unsigned int>(denominator);
    s.info.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
    s.info.do_fancy_upsampling = fast ? FALSE : TRUE;
    jpeg_start_decompress(&s.info);
    if (samples == Samples::kBlueChroma || samples == Samples::kRedChroma) {
        // libjpeg skips the inverse DCT of a component it is told is not needed (as it does for
        // grayscale output): each row of blocks looks at the flag as it is made.
        const int wanted = samples == Samples::kBlueChroma ? 1 : 2;
        for (int k = 0; k < s.info.num_components; ++k)
            if (k != wanted) s.info.comp_info[k].component_needed = FALSE;
    }
    s.started = true;
    return true;
}

bool JpegReader::IsSingleScan() const {
    // As libjpeg decides it: a progressive frame, or a first scan without every component, means
    // more scans follow.
    const jpeg_decompress_struct& info = state->info;
    return state->headerRead && !info.progressive_mode && info.comps_in_scan == info.num_components;
}

QSize JpegReader::OutputSize() const {
    if (!state->started) return {};
    return {static_cast<int>(state->info.output_width), static_cast<int>(state->info.output_height)};
}

int JpegReader::RowsRead() const { return state->started ? static_cast<int>(state->info.output_scanline) : 0; }

bool JpegReader::ReadRows(uchar* const* rows, int end) {
    State& s = *state;
    if (s.failed || !s.started || end > static_cast<int>(s.info.output_height)) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    while (static_cast<int>(s.info.output_scanline) < end) {
        const JDIMENSION at = s.info.output_scanline;
        // The memory source never suspends, so no rows means the decoder is stuck.
        if (jpeg_read_scanlines(&s.info, const_cast<JSAMPARRAY>(rows + at), static_cast<JDIMENSION>(end) - at) == 0)
            return s.Fail();
    }
    return true;
}

int JpegReader::RowsPerGroup() const {
    return state->started ? state->info.max_v_samp_factor * state->info.min_DCT_scaled_size : 0;
}

bool JpegReader::SkipRows(int end) {
    State& s = *state;
    if (s.failed || !s.started || end > static_cast<int>(s.info.output_height)) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    // A few row groups at a time, from one group's start to another's, so that a stop is seen.
    const int chunk = kSkipGroups * s.info.max_v_samp_factor * s.info.min_DCT_scaled_size;
    for (int at = static_cast<int>(s.info.output_scanline); at < end; at = static_cast<int>(s.info.output_scanline)) {
        if (s.StopAsked()) return s.Fail();
        jpeg_skip_scanlines(&s.info, static_cast<JDIMENSION>(std::min(end, (at / chunk + 1) * chunk) - at));
    }
    return true;
}

bool JpegReader::Stopped() const { return state->stopped; }

bool JpegReader::Finish() {
    State& s = *state;
    if (s.failed || !s.started || s.info.output_scanline != s.info.output_height) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    jpeg_finish_decompress(&s.info);
    return true;
}

bool JpegReader::ConsumeScans() {
    State& s = *state;
    if (s.failed || !s.headerRead || s.started || !s.seat.pipeline) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    // In buffered-image mode libjpeg starts no output and reads the scans as they are asked for.
    s.info.buffered_image = TRUE;
    s.info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&s.info);
    s.started = true;
    for (;;) {
        if (s.StopAsked()) return s.Fail();
        const int read = jpeg_consume_input(&s.info);
        if (read == JPEG_REACHED_EOI) break;
        if (read == JPEG_SUSPENDED) return s.Fail();  // the source never suspends
    }
    s.seat.pipeline->Finished(s.seat.stage);
    return true;
}

JpegStagePipeline::JpegStagePipeline(int stages, std::stop_token stop, int component, CoefficientBlockPool& pool)
    : progress(std::make_unique<std::atomic<int>[]>(size_t(std::max(stages, 1)))),
      stages(std::max(stages, 1)),
      component(component),
      pool(pool) {
    for (int k = 0; k < this->stages; ++k) progress[k].store(0, std::memory_order_relaxed);
    if (stop.stop_possible()) onStop.emplace(std::move(stop), [this] { Abort(); });
}

JpegStagePipeline::~JpegStagePipeline() {
    onStop.reset();  // before what its call touches goes
    for (const Block& block : blocks) pool.Give(block.mapped);
}

void JpegStagePipeline::Abort() {
    aborted.store(true);
    for (int k = 0; k < stages; ++k) {
        progress[k].store(INT_MAX, std::memory_order_release);
        progress[k].notify_all();
    }
}

void JpegStagePipeline::Reached(int stage, int rows) {
    std::atomic<int>& done = progress[stage];
    int was = done.load(std::memory_order_relaxed);
    // Never backwards, nor below an abort's mark.
    while (was < rows && !done.compare_exchange_weak(was, rows, std::memory_order_release)) {
    }
    if (was < rows) done.notify_all();
}

void JpegStagePipeline::Finished(int stage) { Reached(stage, INT_MAX); }

bool JpegStagePipeline::WaitFor(int stage, int row) {
    if (stage == 0) return !aborted.load();
    std::atomic<int>& before = progress[stage - 1];
    for (;;) {
        if (aborted.load()) return false;
        const int done = before.load(std::memory_order_acquire);
        if (done > row) return true;
        before.wait(done, std::memory_order_acquire);
    }
}

void* JpegStagePipeline::SharedBlock(size_t index, size_t bytes) {
    std::lock_guard lock(mutex);
    if (index >= blocks.size()) blocks.resize(index + 1);
    Block& block = blocks[index];
    if (block.mapped.address) return block.bytes == bytes ? block.mapped.address : nullptr;
    block.mapped = pool.Take(bytes, index == size_t(component));
    block.bytes = bytes;
    return block.mapped.address;
}

CoefficientBlockPool::~CoefficientBlockPool() {
    for (const Block& block : kept) munmap(block.address, block.bytes);
}

CoefficientBlockPool::Block CoefficientBlockPool::Take(size_t bytes, bool zero) {
    {
        std::lock_guard lock(mutex);
        // The smallest kept block that holds it.
        auto best = kept.end();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->bytes >= bytes && (best == kept.end() || it->bytes < best->bytes)) best = it;
        if (best != kept.end()) {
            const Block block = *best;
            kept.erase(best);
            if (zero) std::memset(block.address, 0, bytes);
            return block;
        }
    }
    return MapFresh(bytes);
}

void CoefficientBlockPool::Give(Block block) {
    if (!block.address) return;
#ifdef MADV_FREE
    madvise(block.address, block.bytes, MADV_FREE);  // the system may take the pages when short
#endif
    std::lock_guard lock(mutex);
    kept.push_back(block);
    if (kept.size() <= kKept) return;
    // Too many: the smallest goes.
    auto smallest =
        std::min_element(kept.begin(), kept.end(), [](const Block& a, const Block& b) { return a.bytes < b.bytes; });
    munmap(smallest->address, smallest->bytes);
    kept.erase(smallest);
}
}  // namespace vantrel
