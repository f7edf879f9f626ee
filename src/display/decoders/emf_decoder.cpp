#include "display/decoders/emf_decoder.h"

#include "display/decoders/contained_call.h"
#include "display/decoders/render_limits.h"
#include "display/decoders/svg_raster.h"

#include <emf2svg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vantrel {

namespace {

constexpr std::uint32_t kHeaderRecord = 1;
constexpr std::uint32_t kEndRecord = 14;
constexpr qsizetype kHeaderBytes = 88;
constexpr double kScreenPixelsPerMm = 96.0 / 25.4;  // when the reference device says nothing usable

std::uint32_t Le32(const QByteArray& bytes, qsizetype at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

std::int32_t LeInt32(const QByteArray& bytes, qsizetype at) { return static_cast<std::int32_t>(Le32(bytes, at)); }

// Pixels for an extent in hundredths of a millimetre on a device of `pixels` over `mm`.
double FrameToPixels(std::int32_t extent, std::int32_t pixels, std::int32_t mm) {
    const double perMm = pixels > 0 && mm > 0 ? double(pixels) / mm : kScreenPixelsPerMm;
    return extent / 100.0 * perMm;
}

}  // namespace

bool EmfDecoder::HasSoundStructure(const QByteArray& bytes) {
    if (bytes.size() < kHeaderBytes || Le32(bytes, 0) != kHeaderRecord) return false;
    if (Le32(bytes, 4) < kHeaderBytes) return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) return false;
        const std::uint32_t size = Le32(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > std::uint64_t(bytes.size() - at)) return false;
        if (Le32(bytes, at) == kEndRecord) return true;
        at += size;
    }
    return true;
}

QSize EmfDecoder::ReadSize(const QByteArray& bytes) const {
    if (!HasSoundStructure(bytes)) return {};
    // The frame (inclusive, 0.01 mm) measured on the reference device; the bounds (inclusive
    // device pixels) when the frame is empty.
    const qint64 frameW = qint64(LeInt32(bytes, 32)) - LeInt32(bytes, 24);
    const qint64 frameH = qint64(LeInt32(bytes, 36)) - LeInt32(bytes, 28);
    const std::int32_t deviceW = LeInt32(bytes, 72), deviceH = LeInt32(bytes, 76);
    const std::int32_t mmW = LeInt32(bytes, 80), mmH = LeInt32(bytes, 84);
    double w = 0;
    double h = 0;
    if (frameW > 0 && frameH > 0 && frameW <= INT32_MAX && frameH <= INT32_MAX) {
        w = FrameToPixels(std::int32_t(frameW), deviceW, mmW);
        h = FrameToPixels(std::int32_t(frameH), deviceH, mmH);
    } else {
        w = double(qint64(LeInt32(bytes, 16)) - LeInt32(bytes, 8) + 1);
        h = double(qint64(LeInt32(bytes, 20)) - LeInt32(bytes, 12) + 1);
    }
    if (!(w >= 0.5 && h >= 0.5) || w > kMaxRenderSide || h > kMaxRenderSide) return {};
    const QSize size(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
    return IsRenderableSize(size) ? size : QSize();
}

QByteArray EmfDecoder::ConvertToSvg(const QByteArray& bytes, QSize natural) {
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("svg");
    options.svgDelimiter = true;
    options.emfplus = false;  // plain records only: every dual file carries them
    options.imgWidth = natural.width();
    options.imgHeight = natural.height();
    char* text = nullptr;
    size_t length = 0;
    // The converter only reads the records, though its signature is not const.
    const int converted = emf2svg(const_cast<char*>(bytes.constData()), size_t(bytes.size()), &text, &length, &options);
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    if (!converted || !text) return {};
    return QByteArray(text, qsizetype(length));
}

QImage EmfDecoder::Render(const QByteArray& bytes, QSize natural, QSize target) const {
    const QSize size = ClampRenderSize(target);
    if (size.isEmpty() || !HasSoundStructure(bytes)) return {};
    // The converter runs apart from the program: a broken file may crash, hang or leak in it.
    const std::optional<QByteArray> svg = CallContained([&] { return ConvertToSvg(bytes, natural); });
    if (!svg) return {};
    return RenderSvg(*svg, size);
}

}  // namespace vantrel
