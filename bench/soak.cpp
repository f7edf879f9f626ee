// A long run of the main window (run it under Xvfb; bench/soak.sh does):
//
//   bench_soak make <folder> [--count N]
//       makes N (default 200) mixed pictures: JPEG, PNG, BMP and GIF from 320 x 240 to 3000 x 2000,
//       about one in five portrait, and a few broken ones (truncated, empty, not a picture at all).
//   bench_soak run <folder> --mode M [--advances N] [--every E] [--max-growth-kb K]
//       opens the main window over the folder with memory mode M, the slide interval 0 and the show
//       running, and advances N times (default 10 000) through the window's slide-timer handler,
//       each time until the new picture is painted and flushed to the X server, and the work the
//       paint queued (the preload of mode 1) has run. Prints the resident memory every E advances
//       (default 1 000). With K > 0 it fails when the resident memory at any later mark exceeds the
//       one at the first mark by more than K KiB.
//
// The window's own slide timer has a period of 1 s, so 10 000 advances by it alone would take
// almost three hours per mode; the bench calls the same handler (CVantrelDlg::OnTimer with
// TIMER_SLIDE) as fast as the window paints. The real timer keeps running beside it; the advances
// it makes are counted on their own.

#include "app/vantrel_dlg.h"
#include "bench_support.h"
#include "platform/large_block_allocation.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include <malloc.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace vantrel;
using namespace vantrel::bench;

namespace {

// ---------------------------------------------------------------------------------------------
// The pictures.

// GIF89a with a fixed 256-colour palette (a 6 x 6 x 6 cube and 40 greys). Qt reads GIF but does
// not write it. The LZW stream sends a clear code every 200 pixels, so every code stays 9 bits
// wide: larger files than a real encoder makes, but valid for every decoder.
QByteArray EncodeGif(const QImage& image) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("GIF89a", 6);
    s << quint16(image.width()) << quint16(image.height()) << quint8(0xF7) << quint8(0) << quint8(0);
    for (int i = 0; i < 216; ++i) s << quint8(i / 36 * 51) << quint8(i / 6 % 6 * 51) << quint8(i % 6 * 51);
    for (int i = 0; i < 40; ++i) s << quint8(i * 255 / 39) << quint8(i * 255 / 39) << quint8(i * 255 / 39);
    s << quint8(0x2C) << quint16(0) << quint16(0) << quint16(image.width()) << quint16(image.height()) << quint8(0);
    s << quint8(8);  // minimum code size

    constexpr int Clear = 256;
    constexpr int End = 257;
    QByteArray packed;
    std::uint32_t bits = 0;
    int bitCount = 0;
    const auto put = [&](int code) {
        bits |= std::uint32_t(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            packed.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 0;
    put(Clear);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (sinceClear == 200) {
                put(Clear);
                sinceClear = 0;
            }
            const QRgb px = line[x];
            put((qRed(px) + 25) / 51 * 36 + (qGreen(px) + 25) / 51 * 6 + (qBlue(px) + 25) / 51);
            ++sinceClear;
        }
    }
    put(End);
    if (bitCount > 0) packed.append(char(bits & 0xFF));
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const int n = static_cast<int>(std::min<qsizetype>(255, packed.size() - at));
        s << quint8(n);
        s.writeRawData(packed.constData() + at, n);
    }
    s << quint8(0) << quint8(0x3B);
    return out;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Picture i of the set: its format, size and (for a few) the way it is broken.
struct PicturePlan {
    const char* format;  // "jpg", "png", "bmp", "gif"
    int width;
    int height;
    int broken;  // 0 whole; 1 truncated to a third; 2 empty; 3 random bytes
};

PicturePlan PlanPicture(int i) {
    static const char* const Formats[] = {"jpg", "jpg", "png", "bmp", "gif", "jpg", "png", "gif"};
    XorShift rng(std::uint64_t(i) + 7);
    PicturePlan plan{Formats[i % 8], 0, 0, 0};
    // Sizes spread from 320 x 240 to 3000 x 2000; BMP and GIF (large uncompressed files) up to
    // 2000 x 1500.
    const int maxWidth = plan.format[0] == 'b' || plan.format[0] == 'g' ? 2000 : 3000;
    plan.width = rng.Range(320, maxWidth);
    plan.height = std::clamp(plan.width * rng.Range(60, 80) / 100, 240, 2000);
    if (i % 5 == 2) std::swap(plan.width, plan.height);
    if (i % 29 == 11) plan.broken = 1 + (i / 29) % 3;
    return plan;
}

int Make(const QStringList& args) {
    const QString folder = args[2];
    const qsizetype at = args.indexOf(QStringLiteral("--count"));
    const int count = at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : 200;
    const QString stamp = QStringLiteral("soak %1 v1").arg(count);
    QFile stampFile(folder + QStringLiteral("/.complete"));
    if (stampFile.open(QIODevice::ReadOnly) && QString::fromLatin1(stampFile.readAll()) == stamp) return 0;
    stampFile.close();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                const PicturePlan plan = PlanPicture(i);
                const QString path = QStringLiteral("%1/pic%2.%3")
                                         .arg(folder)
                                         .arg(i, 3, 10, QLatin1Char('0'))
                                         .arg(QLatin1String(plan.format));
                QByteArray bytes;
                if (plan.broken == 2) {
                    // empty
                } else if (plan.broken == 3) {
                    XorShift rng{std::uint64_t(i)};
                    for (int k = 0; k < 5000; ++k) bytes.append(char(rng.Next() & 0xFF));
                } else {
                    const QImage image = MakePicture(plan.width, plan.height, std::uint64_t(i) * 31 + 5);
                    if (plan.format[0] == 'g') {
                        bytes = EncodeGif(image);
                    } else {
                        QBuffer buffer(&bytes);
                        buffer.open(QIODevice::WriteOnly);
                        QImageWriter writer(&buffer, plan.format[0] == 'j' ? "jpeg" : plan.format);
                        if (plan.format[0] == 'j') writer.setQuality(85);
                        if (!writer.write(image)) failed = true;
                    }
                    if (plan.broken == 1) bytes.truncate(bytes.size() / 3);
                }
                if (!WriteBytes(path, bytes)) failed = true;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    if (failed) {
        std::fprintf(stderr, "could not write the pictures in %s\n", qPrintable(folder));
        return 1;
    }
    if (stampFile.open(QIODevice::WriteOnly)) stampFile.write(stamp.toLatin1());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The run.

void StoreSettings(ProfileStore& profile, int mode) {
    CVantrelSettings settings;
    settings.LoadPicsToMem = mode;
    settings.AutoRunOnLoad = 1;
    settings.SlideSecInterva = 0;
    settings.ShowLoadOnStart = 0;
    settings.ShowOpenOnStart = 0;
    settings.ExitQuestion = 0;
    settings.HideMouseOnInactive = 0;
    settings.SlideSoundNr = 0;
    settings.WriteSettings(profile);
}

// Counts the paints of the main window that are on screen: a marker posted as a paint starts runs
// once the paint and its flush are over.
class PaintWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    SyncWithServer();
                    ++shown;
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    long shown = 0;
};

// The allocator's view: bytes handed out and not freed (in use), and bytes it holds from the
// system (in use or kept for reuse), over all arenas and mmap'd blocks. Resident memory growing
// while "in use" stays flat is memory the allocator keeps, not memory the program holds.
struct HeapFigures {
    double inUseMiB;
    double heldMiB;
};
HeapFigures Heap() {
    const struct mallinfo2 info = mallinfo2();
    return {static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0,
            static_cast<double>(info.arena + info.hblkhd) / 1048576.0};
}

int Run(const QStringList& args) {
    const QString folder = args[2];
    const int mode = IntOption(args, QStringLiteral("--mode"), 0);
    const int advances = IntOption(args, QStringLiteral("--advances"), 10000);
    const int every = std::max(1, IntOption(args, QStringLiteral("--every"), 1000));
    const long maxGrowthKb = IntOption(args, QStringLiteral("--max-growth-kb"), 0);

    QElapsedTimer total;
    total.start();
    Services services(IdleInhibition::Counted);
    StoreSettings(services.profile, mode);
    PaintWatcher watcher;
    auto dlg = std::make_unique<CVantrelDlg>(services.platform, QStringList{folder});
    dlg->installEventFilter(&watcher);
    dlg->OnInitDialog();
    Settle(300);
    CSlideShow& show = dlg->slideShow;
    const int count = show.Pictures().Count();
    if (count < 2 || show.IsShowStopped()) {
        std::fprintf(stderr, "the show did not start over %s (%d pictures)\n", qPrintable(folder), count);
        return 1;
    }
    int held = 0;
    int decoded = 0;
    for (int i = 0; i < count; ++i) {
        held += show.Pictures().At(i).inMemory ? 1 : 0;
        decoded += show.Pictures().At(i).image.IsLoaded() ? 1 : 0;
    }
    const double loadMs = static_cast<double>(total.nsecsElapsed()) / 1e6;

    std::printf("mode %d\npictures %d\nheld_after_load %d\ndecoded_after_load %d\nload_ms %.0f\n", mode, count, held,
                decoded, loadMs);
    std::printf(
        "| advances | VmRSS MiB | VmHWM MiB | heap in use MiB | heap held MiB | seconds |\n"
        "|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);

    QElapsedTimer clock;
    clock.start();
    long timerAdvances = 0;  // made by the window's own 1 s timer while the bench waited
    long firstMarkKb = -1;
    long worstGrowthKb = 0;
    int expected = show.Current();
    for (int n = 1; n <= advances; ++n) {
        if (show.Current() != expected) timerAdvances += (show.Current() - expected + count) % count;
        const int before = show.Current();
        const long shownBefore = watcher.shown;
        dlg->OnTimer(CVantrelDlg::TIMER_SLIDE);
        // The handler pumps events first, so the window's own timer may advance inside the call too.
        const int moved = (show.Current() - before + count) % count;
        if (moved < 1 || moved > 3) {
            std::fprintf(stderr, "advance %d: from position %d to %d\n", n, before, show.Current());
            return 1;
        }
        timerAdvances += moved - 1;
        expected = show.Current();
        if (!WaitForPaint(watcher, shownBefore, 60000)) {
            std::fprintf(stderr, "advance %d: no paint\n", n);
            return 1;
        }
        // What the paint queued for after it (the preload of the next picture) runs now, before the
        // next advance, as it does between two slides.
        QCoreApplication::processEvents();
        if (n % every == 0) {
            const long rssKb = StatusKb("VmRSS:");
            if (firstMarkKb < 0) firstMarkKb = rssKb;
            worstGrowthKb = std::max(worstGrowthKb, rssKb - firstMarkKb);
            const HeapFigures heap = Heap();
            std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %.1f |\n", n, rssKb / 1024.0, StatusKb("VmHWM:") / 1024.0,
                        heap.inUseMiB, heap.heldMiB, static_cast<double>(clock.nsecsElapsed()) / 1e9);
            std::fflush(stdout);
        }
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // advances_per_second counts the bench's own advances, the timer's are on top.
    std::printf("advances %d\ntimer_advances %ld\ntotal_advances %ld\nseconds %.1f\nadvances_per_second %.1f\n",
                advances, timerAdvances, advances + timerAdvances, seconds, advances / seconds);
    std::printf("growth_after_first_mark_kb %ld\nmessages %zu\nidle_pokes %ld\n", worstGrowthKb,
                services.prompts.messages.size(), services.idle.pokes);
    for (const auto& shown : services.prompts.messages) std::fprintf(stderr, "message: %s\n", qPrintable(shown.text));

    dlg->DestroyWindow();
    dlg.reset();
    bool ok = services.prompts.messages.empty();
    if (maxGrowthKb > 0 && worstGrowthKb > maxGrowthKb) {
        std::fprintf(stderr, "resident memory grew by %ld KiB after the first mark (allowed %ld)\n", worstGrowthKb,
                     maxGrowthKb);
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    if (given.size() >= 3 && given[1] == QStringLiteral("make")) {
        QCoreApplication app(argc, argv);
        return Make(given);
    }
    if (given.size() >= 3 && given[1] == QStringLiteral("run")) {
        // As the program's main() does (SOAK_DEFAULT_ALLOCATOR=1 leaves the allocator as it is, for
        // comparison).
        if (qEnvironmentVariableIntValue("SOAK_DEFAULT_ALLOCATOR") != 1) MapLargeBlocksSeparately();
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return Run(given);
    }
    std::fprintf(stderr,
                 "usage: bench_soak make <folder> [--count N]\n"
                 "       bench_soak run <folder> --mode M [--advances N] [--every E] [--max-growth-kb K]\n");
    return 2;
}
