// Times PNG decoding without a display, per picture of a folder: the fitted draw (into 1920 x 1080
// by default) through the program's path (8-bit rows without a transparent colour value inflated
// and unfiltered by the decoder itself, on three threads for a large picture; other kinds through
// libpng; reduced row by row by area averaging) against Qt's
// reader with setScaledSize (the smooth scale used before) and against Qt's reader decoding whole
// and then area averaging (the raster formats' path), and the full-size decode by each: the
// program's path, Qt's reader and, when built with it, libspng.
//
//   bench_png <folder> [--runs N] [--width W] [--height H]

#include "display/decoders/png_decoder.h"
#include "display/decoders/raster_decoder.h"

#include "bench_support.h"

#ifdef BENCH_HAVE_SPNG
#include <spng.h>
#endif

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vantrel;
using bench::FolderBenchArgs;
using bench::Median;
using bench::ReadFolderBenchArgs;

namespace {

#ifdef BENCH_HAVE_SPNG
// libspng's full-size decode to 8-bit RGBA, transparency applied.
QImage SpngDecode(const QByteArray& bytes) {
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, bytes.constData(), size_t(bytes.size()));
    spng_ihdr header;
    QImage image;
    size_t length = 0;
    if (spng_get_ihdr(context, &header) == 0 && spng_decoded_image_size(context, SPNG_FMT_RGBA8, &length) == 0) {
        image = QImage(int(header.width), int(header.height), QImage::Format_RGBA8888);
        if (spng_decode_image(context, image.bits(), length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) image = {};
    }
    spng_ctx_free(context);
    return image;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::optional<FolderBenchArgs> read =
        ReadFolderBenchArgs(app.arguments(), "bench_png", QStringLiteral("*.png"));
    if (!read) return 2;
    const auto& [runs, screen, dir, names] = *read;
    const PngDecoder ours;
    const RasterDecoder qt("png");
    std::vector<double> fittedOurs, fittedQt, fittedQtReduced, fullOurs, fullQt, fullSpng;
    const auto qtScaled = [](const QByteArray& bytes, QSize size) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setScaledSize(size);
        return reader.read();
    };
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        const QSize natural = ours.ReadSize(bytes);
        const QSize fitted = natural.scaled(screen, Qt::KeepAspectRatio).boundedTo(natural);
        const auto time = [&](const std::function<QImage()>& decode, std::vector<double>& into) {
            std::vector<double> each;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                const QImage image = decode();
                each.push_back(timer.nsecsElapsed() / 1e6);
                if (image.isNull()) std::fprintf(stderr, "%s: not decoded\n", qPrintable(name));
            }
            into.push_back(Median(each));
        };
        time([&] { return ours.Render(bytes, natural, fitted); }, fittedOurs);
        time([&] { return qtScaled(bytes, fitted); }, fittedQt);
        time([&] { return qt.Render(bytes, natural, fitted); }, fittedQtReduced);
        time([&] { return ours.Render(bytes, natural, natural); }, fullOurs);
        time([&] { return qtScaled(bytes, natural); }, fullQt);
#ifdef BENCH_HAVE_SPNG
        time([&] { return SpngDecode(bytes); }, fullSpng);
#endif
    }
    std::printf("pictures %zu\n", fittedOurs.size());
    std::printf("fitted_ms %.1f\nfitted_qt_ms %.1f\nfitted_qt_reduced_ms %.1f\n", Median(fittedOurs), Median(fittedQt),
                Median(fittedQtReduced));
    std::printf("full_ms %.1f\nfull_qt_ms %.1f\n", Median(fullOurs), Median(fullQt));
    if (!fullSpng.empty()) std::printf("full_spng_ms %.1f\n", Median(fullSpng));
    return 0;
}
