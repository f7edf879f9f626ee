#include "display/decoders/jpeg_reader.h"

#include "display/decoders/render_limits.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <utility>

#include <jpeglib.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces are needed (JCS_EXT_BGRX)"
#endif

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
    const QByteArray* bytes = nullptr;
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
};

namespace {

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
    if (s.stop.stop_possible() || s.step) {
        s.progress.base.progress_monitor = CheckStop;
        s.progress.state = &s;
        s.info.progress = &s.progress.base;
    }
    // The bytes are read in place; at their end libjpeg's memory source supplies an end marker.
    jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(s.bytes->constData()),
                 static_cast<unsigned long>(s.bytes->size()));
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

bool JpegReader::Start(int denominator, bool fast) {
    State& s = *state;
    if (s.failed || !s.headerRead || s.started) return false;
    if (setjmp(s.error.jump)) return s.Fail();
    s.info.out_color_space = IsCmyk() ? JCS_CMYK : kRgb32Space;
    s.info.scale_num = 1;
    s.info.scale_denom = static_cast<unsigned int>(denominator);
    s.info.dct_method = fast ? JDCT_IFAST : JDCT_ISLOW;
    s.info.do_fancy_upsampling = fast ? FALSE : TRUE;
    jpeg_start_decompress(&s.info);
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

}  // namespace vantrel
