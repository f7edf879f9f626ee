#pragma once
// What the benchmark programs share: the made pictures, options, memory figures, the services a
// window runs with and waiting for the window on the X server. Header-only: each bench_*.cpp is a
// program of its own.

#include "platform/idle_inhibitor.h"
#include "platform/memory_status.h"
#include "platform/platform.h"
#include "platform/sound_player.h"
#include "support/memory_profile_store.h"
#include "support/recording_desktop.h"
#include "support/scripted_prompts.h"

#include <QtGui/qguiapplication_platform.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdio>
#include <optional>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vantrel::bench {

// A small, fast generator; each picture has its own seed, so the sets are the same on every run.
struct XorShift {
    std::uint64_t state;
    explicit XorShift(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    QColor Colour() { return QColor(Range(0, 255), Range(0, 255), Range(0, 255)); }
};

inline QImage MakePicture(int width, int height, std::uint64_t seed) {
    XorShift rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter p(&image);
        QLinearGradient sky(0, 0, width * 0.3, height);
        sky.setColorAt(0, rng.Colour());
        sky.setColorAt(0.5, rng.Colour());
        sky.setColorAt(1, rng.Colour());
        p.fillRect(image.rect(), sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int shapes = 60;
        for (int i = 0; i < shapes; ++i) {
            const int w = rng.Range(width / 40, width / 4);
            const int h = rng.Range(height / 40, height / 4);
            const QRect r(rng.Range(-w / 2, width - w / 2), rng.Range(-h / 2, height - h / 2), w, h);
            QRadialGradient g(r.center(), std::max(w, h) * 0.6);
            QColor c = rng.Colour();
            g.setColorAt(0, c);
            c.setAlpha(rng.Range(60, 200));
            g.setColorAt(1, c);
            p.setBrush(g);
            if (i % 3 == 0)
                p.drawRect(r);
            else
                p.drawEllipse(r);
        }
    }
    // Sensor noise: strongest in luminance, some in colour, with a fine texture that varies over
    // the picture, as foliage and fabric do.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int band = ((y / 97) % 5) + 5;
        for (int x = 0; x < width; ++x) {
            const std::uint64_t r = rng.Next();
            const int amplitude = band + ((x / 131) % 4) * 3;
            const int luma = static_cast<int>(r & 0xFF) % (2 * amplitude + 1) - amplitude;
            const int cr = static_cast<int>((r >> 8) & 0x7) - 3;
            const int cb = static_cast<int>((r >> 11) & 0x7) - 3;
            const QRgb px = line[x];
            const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            line[x] = qRgb(clamp(qRed(px) + luma + cr), clamp(qGreen(px) + luma), clamp(qBlue(px) + luma + cb));
        }
    }
    return image;
}

// Plays nothing and keeps nothing (the benches run without a slide sound anyway).
class SilentSoundPlayer final : public SoundPlayer {
public:
    void PlayResource(int) override {}
    void PlayFile(const QString&) override {}
};

// Counts the pokes instead of recording each one, so a long run does not grow by them.
class CountingIdleInhibitor final : public IdleInhibitor {
public:
    void Inhibit(const QString&) override { inhibited = true; }
    void Release() override { inhibited = false; }
    void Poke() override { ++pokes; }
    bool inhibited = false;
    long pokes = 0;
};

// Whether the window gets an idle inhibitor: none (as on a desktop that offers no inhibition) or
// the counting one.
enum class IdleInhibition { None, Counted };

// The services a bench's window runs with: settings in memory, scripted answers, no other
// instance, a desktop that only records, the real memory figures, no sound.
struct Services {
    explicit Services(IdleInhibition inhibition = IdleInhibition::None) {
        if (inhibition == IdleInhibition::Counted) platform.idle = &idle;
    }
    Services(const Services&) = delete;  // `platform` refers to the members
    Services& operator=(const Services&) = delete;

    MemoryProfileStore profile;
    ScriptedPrompts prompts;
    LoopbackInstanceChannel instance;
    RecordingDesktop desktop;
    ProcMemoryStatus memory;
    SilentSoundPlayer sound;
    CountingIdleInhibitor idle;
    std::unique_ptr<AppBarShell> appBars = OpenAppBarShell();
    Platform platform{profile, prompts, instance, desktop, memory, sound, *appBars};
};

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline int IntOption(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

// What a decode benchmark over one folder takes: `<folder> [--runs N] [--width W] [--height H]`,
// the folder's files matching `pattern` in name order. Nothing (after the usage line) without a
// folder.
struct FolderBenchArgs {
    int runs = 3;
    QSize screen;
    QDir dir;
    QStringList names;
};

inline std::optional<FolderBenchArgs> ReadFolderBenchArgs(const QStringList& args, const char* program,
                                                          const QString& pattern) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--runs N] [--width W] [--height H]\n", program);
        return std::nullopt;
    }
    FolderBenchArgs read;
    read.runs = IntOption(args, QStringLiteral("--runs"), 3);
    read.screen =
        QSize(IntOption(args, QStringLiteral("--width"), 1920), IntOption(args, QStringLiteral("--height"), 1080));
    read.dir = QDir(args[1]);
    read.names = read.dir.entryList({pattern}, QDir::Files, QDir::Name);
    return read;
}

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long StatusKb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key)) return std::strtol(line.constData() + std::strlen(key), nullptr, 10);
    return -1;
}

// A round trip to the X server: everything sent before (the painted picture) has been handled.
inline void SyncWithServer() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

inline void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processes events until the watcher has seen one more paint on screen (false after `timeoutMs`).
template <typename Watcher>
bool WaitForPaint(const Watcher& watcher, long shownBefore, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (watcher.shown == shownBefore) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace vantrel::bench
