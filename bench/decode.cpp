// Times the picture layer without a display: for each JPEG of a folder, the load (file read and
// header) and the first draw fitted into a 1920 x 1080 raster (the decode at the drawn size), in a
// new picture object each time and in one object reloaded for every picture (as memory mode 0 does,
// its rasters kept for the next decode), beside
// Qt's own scaled decode of the same bytes and the JPEG decoder alone, decoding from the top on one
// thread and in bands on several (wall time, and the process's CPU time for the same call), and
// `djpeg -outfile /dev/null` at the DCT scale the drawn size needs (a process per picture, as run
// from a shell: full scale for a 2 MP picture on a 2 MP screen). The docked row: the decoder in
// bands fitted into the screen less a docked bar's strip of `--strip` rows (default 24: 1920 x 1080
// is drawn at 1877 x 1056, a reduction after the full-scale decode) beside the same decoder fitted
// into the whole screen (the decode's own scale), the two taken in turn for each picture.
// The pooled row: the same with the rasters kept from one picture to the next.
// A folder of TIFF or WebP files instead: the same load and draw, beside Qt's reader decoding each
// whole and reducing it by area averaging (the path before libtiff's and libwebp's); `--only
// program|qt` does just one of them, to read the process's peak memory (peak_rss_mb) of that one
// alone.
//
//   bench_decode <folder> [--runs N] [--width W] [--height H] [--strip ROWS] [--only program|qt]

#include "display/decoders/jpeg_decoder.h"
#include "display/decoders/raster_decoder.h"
#include "display/decoders/raster_pool.h"
#include "display/picture_layout.h"
#include "image/picture_image.h"
#include "platform/large_block_allocation.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

extern char** environ;

using namespace vantrel;

namespace {

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double Ms(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One JPEG render: wall and CPU milliseconds; false when it gave no picture. With `pool`, the
// rasters come from it and the one made goes back to it after, as a show stepping through pictures
// of one size has them: no fresh pages to fault in.
bool TimeRender(const JpegDecoder& decoder, const QByteArray& bytes, QSize natural, QSize target,
                std::vector<double>& wall, std::vector<double>& cpu, RasterPool* pool = nullptr) {
    QElapsedTimer clock;
    const double cpuStart = CpuMs();
    clock.start();
    QImage image = pool ? decoder.RenderPooled(bytes, natural, target, *pool) : decoder.Render(bytes, natural, target);
    wall.push_back(Ms(clock));
    cpu.push_back(CpuMs() - cpuStart);
    const bool made = image.size() == target;
    if (pool) pool->Recycle(std::move(image));
    return made;
}

int IntOption(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

// Loads and draws `path` into `target` through `picture`, fitted; the milliseconds of the load and
// of the whole.
void LoadAndDraw(CPictureImage& picture, const QString& path, QImage& target, const Rect& screen, double& load,
                 double& total) {
    QElapsedTimer clock;
    clock.start();
    picture.LoadFromFile(path);
    load = Ms(clock);
    const PictureLayout layout =
        LayoutPicture(static_cast<int>(picture.width), static_cast<int>(picture.height), screen, true);
    {
        QPainter painter(&target);
        const Rect& r = layout.rect;
        picture.Draw(painter, r.left, r.top, r.right, r.bottom);
    }
    total = Ms(clock);
}

// One `djpeg` process over `path` at 1/denominator, its output thrown away: wall milliseconds, or a
// negative figure when it could not be run.
double TimeDjpeg(const QString& path, int denominator) {
    const QByteArray file = path.toLocal8Bit();
    const QByteArray scale = QByteArray("1/") + QByteArray::number(denominator);
    const char* argv[] = {"djpeg", "-scale", scale.constData(), "-outfile", "/dev/null", file.constData(), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Ms(clock) : -1;
}

// The largest of 8, 4, 2, 1 whose scale still covers `fitted` (as the program's decoder chooses).
int Denominator(QSize natural, QSize fitted) {
    for (int d : {8, 4, 2}) {
        if ((natural.width() + d - 1) / d >= fitted.width() && (natural.height() + d - 1) / d >= fitted.height())
            return d;
    }
    return 1;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A folder of TIFF or WebP files (`qtFormat`): the program's load and draw against Qt's reader
// decoding whole and reducing (`only`: "program" or "qt" for one of them).
int TimeWithQt(const QDir& folder, const QStringList& files, const QByteArray& qtFormat, int runs, const Rect& screen,
               const QString& only) {
    QImage target(screen.Width(), screen.Height(), QImage::Format_RGB32);
    std::vector<double> draws, reusedDraws, qtWhole;
    const RasterDecoder qt(qtFormat);
    CPictureImage reused;
    for (int run = 0; run < runs; ++run) {
        for (const QString& name : files) {
            const QString path = folder.filePath(name);
            double load = 0, total = 0;
            if (only != QLatin1String("qt")) {
                {
                    CPictureImage picture;
                    LoadAndDraw(picture, path, target, screen, load, total);
                }
                draws.push_back(total);
                LoadAndDraw(reused, path, target, screen, load, total);
                reusedDraws.push_back(total);
            }
            if (only != QLatin1String("program")) {
                QElapsedTimer clock;
                clock.start();
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                const QByteArray bytes = file.readAll();
                const QSize natural = qt.ReadSize(bytes);
                const PictureLayout layout = LayoutPicture(natural.width(), natural.height(), screen, true);
                const QImage image = qt.Render(bytes, natural, QSize(layout.rect.Width(), layout.rect.Height()));
                qtWhole.push_back(Ms(clock));
                if (image.isNull()) return 1;
            }
        }
    }
    std::printf("pictures %lld\n", static_cast<long long>(files.size()));
    if (!draws.empty())
        std::printf("load_and_draw_median_ms %.2f\nreused_load_and_draw_median_ms %.2f\n", Median(draws),
                    Median(reusedDraws));
    if (!qtWhole.empty()) std::printf("qt_whole_and_reduced_median_ms %.2f\n", Median(qtWhole));
    std::printf("peak_rss_mb %.1f\n", PeakRssMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    MapLargeBlocksSeparately();  // as the program's own start does
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_decode <folder> [--runs N] [--width W] [--height H]\n");
        return 2;
    }
    const QDir folder(args[1]);
    const int runs = IntOption(args, QStringLiteral("--runs"), 3);
    const Rect screen{0, 0, IntOption(args, QStringLiteral("--width"), 1920),
                      IntOption(args, QStringLiteral("--height"), 1080)};
    const QStringList tiffs =
        folder.entryList({QStringLiteral("*.tif"), QStringLiteral("*.tiff")}, QDir::Files, QDir::Name);
    const QStringList webps = folder.entryList({QStringLiteral("*.webp")}, QDir::Files, QDir::Name);
    if (!tiffs.isEmpty() || !webps.isEmpty()) {
        const qsizetype at = args.indexOf(QStringLiteral("--only"));
        const QString only = at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
        return tiffs.isEmpty() ? TimeWithQt(folder, webps, "webp", runs, screen, only)
                               : TimeWithQt(folder, tiffs, "tiff", runs, screen, only);
    }
    const QStringList files = folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return 1;

    QImage target(screen.Width(), screen.Height(), QImage::Format_RGB32);
    std::vector<double> loads, draws, totals, reusedDraws, qtScaled, topWall, topCpu, bandWall, bandCpu, djpeg;
    std::vector<double> fullWall, fullCpu, dockedWall, dockedCpu, pooledFullWall, pooledFullCpu, pooledDockedWall,
        pooledDockedCpu;
    RasterPool fullPool, dockedPool;
    const Rect docked{0, 0, screen.Width(), screen.Height() - IntOption(args, QStringLiteral("--strip"), 24)};
    const JpegDecoder fromTop(1), inBands;
    CPictureImage reused;
    for (int run = 0; run < runs; ++run) {
        for (const QString& name : files) {
            const QString path = folder.filePath(name);
            double load = 0, total = 0;
            {
                CPictureImage picture;
                LoadAndDraw(picture, path, target, screen, load, total);
            }
            loads.push_back(load);
            draws.push_back(total - load);
            totals.push_back(total);
            LoadAndDraw(reused, path, target, screen, load, total);
            reusedDraws.push_back(total - load);
            const PictureLayout layout =
                LayoutPicture(static_cast<int>(reused.width), static_cast<int>(reused.height), screen, true);
            QElapsedTimer clock;

            // Qt's reader alone, asked for the same size.
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray bytes = file.readAll();
            clock.start();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "jpeg");
            reader.setScaledSize(QSize(layout.rect.Width(), layout.rect.Height()));
            const QImage image = reader.read();
            qtScaled.push_back(Ms(clock));
            if (image.isNull()) return 1;

            const QSize natural(static_cast<int>(reused.width), static_cast<int>(reused.height));
            const QSize fitted(layout.rect.Width(), layout.rect.Height());
            if (!TimeRender(fromTop, bytes, natural, fitted, topWall, topCpu) ||
                !TimeRender(inBands, bytes, natural, fitted, bandWall, bandCpu))
                return 1;
            const PictureLayout dockedLayout = LayoutPicture(natural.width(), natural.height(), docked, true);
            const QSize dockedSize(dockedLayout.rect.Width(), dockedLayout.rect.Height());
            // In turn, the first of the two alternating, so neither always finds the caches warm.
            for (int k = 0; k < 2; ++k) {
                const bool dockedNow = (k + run) % 2 == 0;
                if (!TimeRender(inBands, bytes, natural, dockedNow ? dockedSize : fitted,
                                dockedNow ? dockedWall : fullWall, dockedNow ? dockedCpu : fullCpu))
                    return 1;
                if (!TimeRender(inBands, bytes, natural, dockedNow ? dockedSize : fitted,
                                dockedNow ? pooledDockedWall : pooledFullWall,
                                dockedNow ? pooledDockedCpu : pooledFullCpu, dockedNow ? &dockedPool : &fullPool))
                    return 1;
            }
            const double process = TimeDjpeg(path, Denominator(natural, fitted));
            if (process >= 0) djpeg.push_back(process);
        }
    }
    std::printf(
        "pictures %lld\nload_median_ms %.2f\ndraw_median_ms %.2f\ntotal_mean_ms %.2f\ntotal_median_ms %.2f\n"
        "reused_draw_median_ms %.2f\nqt_scaled_median_ms %.2f\njpeg_one_thread_median_ms %.2f (cpu "
        "%.2f)\njpeg_bands_median_ms %.2f (cpu %.2f)\ndjpeg_at_the_drawn_scale_median_ms %.2f\n"
        "jpeg_docked_median_ms %.2f (cpu %.2f) against fitted to the whole screen %.2f (cpu %.2f)\n"
        "jpeg_docked_pooled_median_ms %.2f (cpu %.2f) against fitted to the whole screen %.2f (cpu %.2f)\n",
        static_cast<long long>(files.size()), Median(loads), Median(draws), Mean(totals), Median(totals),
        Median(reusedDraws), Median(qtScaled), Median(topWall), Median(topCpu), Median(bandWall), Median(bandCpu),
        Median(djpeg), Median(dockedWall), Median(dockedCpu), Median(fullWall), Median(fullCpu),
        Median(pooledDockedWall), Median(pooledDockedCpu), Median(pooledFullWall), Median(pooledFullCpu));
    return 0;
}
