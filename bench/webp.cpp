// Times WebP decoding without a display, per picture of a folder, fitted into 1920 x 1080 by
// default: the program's decoder against Qt's reader decoding whole and area averaging (the path
// before), and the ways libwebp can make the fitted raster: a full-size decode then the area
// average, or libwebp's own scaled output, each on one thread and with libwebp's filtering thread.
// It also says how the scaled output looks beside the area average of the full decode (the mean
// and largest difference of a channel, and the share of channels more than 2 apart), with Qt's
// smooth scale of the same full decode beside it for comparison. Last, how soon the program's decode
// ends once asked to stop 20 ms in (the longest over the pictures).
//
//   bench_webp <folder> [--runs N] [--width W] [--height H]

#include "display/decoders/area_reducer.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#ifdef VANTREL_HAVE_WEBP
#include "display/decoders/webp_decoder.h"
#endif

#include "bench_support.h"

#include <webp/decode.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stop_token>
#include <thread>
#include <vector>

using namespace vantrel;
using bench::FolderBenchArgs;
using bench::Median;
using bench::ReadFolderBenchArgs;

namespace {

// libwebp's decode of `bytes` to BGRA (premultiplied where there is alpha) at `size`: scaled by
// libwebp when `size` is not the natural one.
QImage LibWebP(const QByteArray& bytes, QSize natural, QSize size, bool threads) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return {};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (WebPGetFeatures(data, size_t(bytes.size()), &config.input) != VP8_STATUS_OK) return {};
    const bool alpha = config.input.has_alpha;
    QImage out(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    config.options.use_threads = threads;
    if (size != natural) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width();
        config.options.scaled_height = size.height();
    }
    config.output.colorspace = alpha ? MODE_bgrA : MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = int(out.bytesPerLine());
    config.output.u.RGBA.size = size_t(out.sizeInBytes());
    const bool ok = WebPDecode(data, size_t(bytes.size()), &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    return ok ? out : QImage();
}

QImage AreaAverage(const QImage& full, QSize size) {
    QImage out(size, full.format());
    std::vector<float> scratch;
    AreaReducer(full.size(), size)
        .Reduce(full.constBits(), full.bytesPerLine(), out.bits(), out.bytesPerLine(), 0, size.height(), scratch);
    return out;
}

struct Difference {
    double mean = 0, over2 = 0;
    int largest = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size()) return {0, 0, 256};
    qint64 sum = 0, over = 0, count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            if (i % 4 == 3) continue;  // colour channels only
            const int e = std::abs(int(p[i]) - int(q[i]));
            sum += e;
            over += e > 2;
            d.largest = std::max(d.largest, e);
            ++count;
        }
    }
    d.mean = double(sum) / double(count);
    d.over2 = 100.0 * double(over) / double(count);
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::optional<FolderBenchArgs> read =
        ReadFolderBenchArgs(app.arguments(), "bench_webp", QStringLiteral("*.webp"));
    if (!read) return 2;
    const auto& [runs, screen, dir, names] = *read;
    const RasterDecoder qt("webp");
#ifdef VANTREL_HAVE_WEBP
    const WebPDecoder ours;
#endif
    std::vector<double> program, qtWhole, fullReduced, fullReducedThreads, scaled, scaledThreads, fullOnly;
    std::vector<double> meanScaled, over2Scaled, meanSmooth, over2Smooth;
    int largestScaled = 0, largestSmooth = 0;
    double stopLatest = -1;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        const QSize natural = qt.ReadSize(bytes);
        const QSize fitted = natural.scaled(screen, Qt::KeepAspectRatio).boundedTo(natural);
        const auto time = [&](const std::function<QImage()>& decode, std::vector<double>& into) {
            std::vector<double> each;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                const QImage image = decode();
                each.push_back(double(timer.nsecsElapsed()) / 1e6);
                if (image.isNull()) std::fprintf(stderr, "%s: not decoded\n", qPrintable(name));
            }
            into.push_back(Median(each));
        };
#ifdef VANTREL_HAVE_WEBP
        time([&] { return ours.Render(bytes, natural, fitted); }, program);
#endif
        time([&] { return qt.Render(bytes, natural, fitted); }, qtWhole);
        time([&] { return LibWebP(bytes, natural, natural, false); }, fullOnly);
        time([&] { return AreaAverage(LibWebP(bytes, natural, natural, false), fitted); }, fullReduced);
        time([&] { return AreaAverage(LibWebP(bytes, natural, natural, true), fitted); }, fullReducedThreads);
        time([&] { return LibWebP(bytes, natural, fitted, false); }, scaled);
        time([&] { return LibWebP(bytes, natural, fitted, true); }, scaledThreads);

#ifdef VANTREL_HAVE_WEBP
        {
            std::stop_source source;
            QElapsedTimer asked;
            double endedAfter = -1;
            std::thread decoding([&] {
                RasterPool pool;
                ours.RenderPooled(bytes, natural, fitted, pool, source.get_token());
                if (asked.isValid()) endedAfter = double(asked.nsecsElapsed()) / 1e6;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            asked.start();
            source.request_stop();
            decoding.join();
            stopLatest = std::max(stopLatest, endedAfter);
        }
#endif
        const QImage full = LibWebP(bytes, natural, natural, false);
        const QImage reference = AreaAverage(full, fitted);
        const Difference byLibWebP = Compare(LibWebP(bytes, natural, fitted, false), reference);
        const Difference bySmooth =
            Compare(full.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), reference);
        meanScaled.push_back(byLibWebP.mean);
        over2Scaled.push_back(byLibWebP.over2);
        largestScaled = std::max(largestScaled, byLibWebP.largest);
        meanSmooth.push_back(bySmooth.mean);
        over2Smooth.push_back(bySmooth.over2);
        largestSmooth = std::max(largestSmooth, bySmooth.largest);
    }
    std::printf("pictures %zu\n", qtWhole.size());
    if (!program.empty()) std::printf("fitted_program_ms %.1f\n", Median(program));
    std::printf("fitted_qt_whole_and_area_average_ms %.1f\n", Median(qtWhole));
    std::printf("full_libwebp_ms %.1f\n", Median(fullOnly));
    std::printf("fitted_libwebp_full_and_area_average_ms %.1f (filtering thread %.1f)\n", Median(fullReduced),
                Median(fullReducedThreads));
    std::printf("fitted_libwebp_scaled_ms %.1f (filtering thread %.1f)\n", Median(scaled), Median(scaledThreads));
    std::printf(
        "against the area average of the full decode: libwebp scaled mean %.2f, %.2f%% over 2, largest %d; "
        "Qt's smooth scale mean %.2f, %.2f%% over 2, largest %d\n",
        Median(meanScaled), Median(over2Scaled), largestScaled, Median(meanSmooth), Median(over2Smooth), largestSmooth);
    if (stopLatest >= 0) std::printf("stop_asked_to_decode_ended_longest_ms %.1f\n", stopLatest);
    return 0;
}
