// Times the cross-fade on a real display (run it under Xvfb with a 1920 x 1080 screen):
//
//   bench_fade [--ms L] [--fades N] [--mode M]
//       shows two made photos of the screen's size and steps between them N times (default 5)
//       with a cross-fade of L ms (default 1000) in memory mode M (default 0), each time waiting
//       for the fade to end; reports the frames drawn per second of fade, the slowest fade's rate,
//       and how long a key during a fade takes to end it (until the next frame is flushed).
//
// Prints "key value" lines.

#include "app/vantrel_dlg.h"
#include "bench_support.h"
#include "toolbar/app_bar_codes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vantrel;
using namespace vantrel::bench;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QCoreApplication::arguments();
    const int length = IntOption(args, QStringLiteral("--ms"), 1000);
    const int fades = IntOption(args, QStringLiteral("--fades"), 5);
    const int mode = IntOption(args, QStringLiteral("--mode"), 0);

    QTemporaryDir dir;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        MakePicture(screen.width(), screen.height(), 7 + i).save(path, "JPG", 90);
        files << path;
    }
    Services services;
    CVantrelSettings settings;
    settings.ShowLoadOnStart = 0;
    settings.AutoRunOnLoad = 0;
    settings.LoadPicsToMem = mode;
    settings.TransitionMs = length;
    settings.WriteSettings(services.profile);

    CVantrelDlg dlg(services.platform, files);
    dlg.OnInitDialog();
    Settle(500);
    // Two steps without measuring: the buffer and both rasters are made.
    dlg.OnAppBarCallback(ABC_NEXT, 0);
    Settle(length + 300);
    dlg.OnAppBarCallback(ABC_NEXT, 0);
    Settle(length + 300);

    double slowest = 1e9, frames = 0, seconds = 0;
    for (int i = 0; i < fades; ++i) {
        QElapsedTimer clock;
        clock.start();
        dlg.OnAppBarCallback(ABC_NEXT, 0);
        while (dlg.crossFade.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        SyncWithServer();
        const double s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const int drawn = dlg.crossFade.FramesDrawn();
        frames += drawn;
        seconds += s;
        slowest = std::min(slowest, drawn / s);
        Settle(100);
    }
    // A key halfway through a fade.
    dlg.OnAppBarCallback(ABC_NEXT, 0);
    Settle(length / 2);
    QElapsedTimer keyClock;
    keyClock.start();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &up);
    while (dlg.crossFade.RepeatsPicture()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    SyncWithServer();
    const double keyMs = static_cast<double>(keyClock.nsecsElapsed()) / 1e6;

    std::printf(
        "screen %dx%d\nfade_ms %d\nmode %d\nframes_per_second %.1f\nslowest_fade_fps %.1f\n"
        "key_ends_fade_ms %.1f\n",
        screen.width(), screen.height(), length, mode, frames / seconds, slowest, keyMs);
    dlg.DestroyWindow();
    return 0;
}
