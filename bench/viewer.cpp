// Times the main window on a real display (run it under Xvfb with a 1920 x 1080 screen):
//
//   bench_viewer step <folder> --mode M [--interval-ms I] [--repaints N] [--auto-hide]
//       loads the folder's pictures (the toolbar docked, or auto-hidden with --auto-hide, when the
//       picture has the whole screen), shows the first, then presses Right once per interval and
//       times each key to the new picture painted (and flushed to the X server), counting the
//       paint events the steps caused; then times N each of the repaints without change: another
//       client's window over the viewer unmapped, the context menu closed over it, a caption edited
//       through the caption dialog's OK, and a full-window update() for comparison (paints and
//       decodes counted for each).
//   bench_viewer hold <folder> --mode M [--seconds S] [--rate R]
//       holds Right down (R key repeats a second, arriving while the window is busy) and times how
//       long the window needs after the key is let go.
//   bench_viewer memory <folder>
//       memory mode 2: loads the folder, shows every picture once, reports resident memory.
//   bench_viewer scan <folder> [--runs N]
//       memory mode 0: loads the folder with its sub-folders through the folder command, with the
//       wait dialog on screen, sorted by name; reports the time and what the wait dialog showed.
//   bench_viewer scan-cancel <folder> [--after-ms A] [--runs N]
//       the same load; A ms after the folder is chosen a click on the wait dialog's Cancel arrives
//       (queued from another thread, as the window system would); reports how long the load then
//       takes to end.
//   bench_viewer startup <file>
//       the program's start with one picture on the command line; ends once it is painted (the
//       caller times the whole process).
//
// Each command prints "key value" lines for bench/run.sh.

#include "acquisition/event_pump.h"
#include "acquisition/wait_dlg.h"
#include "app/vantrel_app.h"
#include "app/vantrel_dlg.h"
#include "bench_support.h"
#include "find/file_find_dlg.h"
#include "options/picture_text_dlg.h"
#include "platform/large_block_allocation.h"
#include "platform/local_instance_channel.h"
#include "platform/memory_status.h"
#include "platform/sound_player.h"
#include "support/memory_profile_store.h"
#include "support/recording_desktop.h"
#include "support/recording_sound_player.h"
#include "support/scripted_prompts.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace vantrel;
using namespace vantrel::bench;

namespace {

// The settings a bench runs with: the show never advances by itself, nothing asks questions.
void StoreSettings(ProfileStore& profile, int mode, bool subFolders, int sortType, bool autoHide = false) {
    CVantrelSettings settings;
    settings.AutoHide = autoHide ? 1 : 0;
    settings.LoadPicsToMem = mode;
    settings.AutoRunOnLoad = 0;
    settings.SlideSecInterva = 100000;
    settings.ShowLoadOnStart = 0;
    settings.ShowOpenOnStart = 0;
    settings.ExitQuestion = 0;
    settings.HideMouseOnInactive = 0;
    settings.SlideSoundNr = 0;
    settings.SeekSubDirs = subFolders ? 1 : 0;
    settings.SortType = sortType;
    settings.WriteSettings(profile);
}

// Counts the paints and key presses that reach the main window, and notes when each paint is on
// screen: a marker posted as the paint starts runs once the paint and its flush are over, before
// anything the paint itself queued for later (such as the preload of the next picture).
class Watcher : public QObject {
public:
    Watcher() { epoch.start(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            paintStartNs = epoch.nsecsElapsed();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    SyncWithServer();
                    shownNs = epoch.nsecsElapsed();
                    if (position) shownPosition = position();
                    ++shown;
                },
                Qt::QueuedConnection);
        }
        if (event->type() == QEvent::KeyPress) ++keys;
        return QObject::eventFilter(watched, event);
    }
    qint64 Now() const { return epoch.nsecsElapsed(); }

    QElapsedTimer epoch;
    int paints = 0;
    int shown = 0;
    qint64 paintStartNs = 0;  // when the last paint began
    qint64 shownNs = 0;       // when it was on screen
    std::function<int()> position;
    int shownPosition = -1;  // the display position the last paint showed
    int keys = 0;
};

void PressRight(QWidget& window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QCoreApplication::sendEvent(&window, &release);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[at];
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double Ms(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

int DecodesOfList(CVantrelDlg& dlg) {
    int decodes = 0;
    for (int i = 0; i < dlg.slideShow.Pictures().Count(); ++i)
        decodes += dlg.slideShow.Pictures().At(i).image.DecodeCount();
    return decodes;
}

// The main window over the folder's pictures (loaded as from the command line).
std::unique_ptr<CVantrelDlg> OpenViewer(Services& services, Watcher& watcher, const QStringList& args) {
    auto dlg = std::make_unique<CVantrelDlg>(services.platform, args);
    dlg->installEventFilter(&watcher);
    dlg->OnInitDialog();
    Settle(300);  // mapped and first painted
    return dlg;
}

// One kind of repaint, timed `n` times: from the event to its result on screen.
struct RepaintFigures {
    std::vector<double> times;
    int events = 0;   // how many were made
    int paints = 0;   // paint events of the main window they caused, all together
    int decodes = 0;  // pictures decoded meanwhile
    int missed = 0;   // events after which the window was never brought up to date
    void Print(const char* key) const {
        std::printf("%s_median_ms %.2f\n%s_max_ms %.2f\n", key, Median(times), key,
                    times.empty() ? 0.0 : *std::max_element(times.begin(), times.end()));
        std::printf("%s_events %d\n%s_paints %d\n%s_decodes %d\n%s_missed %d\n", key, events, key, paints, key, decodes,
                    key, missed);
    }
};

int Decodes(CVantrelDlg& dlg) { return DecodesOfList(dlg) + dlg.pictureView.DecodeCount(); }

// Notes when the window system tells the main window that part of it is visible again, and when
// that has been dealt with (the backing store flushed or a repaint asked for) and a round trip to
// the X server has returned.
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QWindow& window, const Watcher& clock) : clock(clock) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            ++exposes;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    SyncWithServer();
                    handledNs = clock.Now();
                    ++handled;
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    const Watcher& clock;
    int exposes = 0;
    int handled = 0;
    qint64 handledNs = 0;
};

// After an event that uncovered the window at `startNs`: waits for the expose to be dealt with,
// then gives any paint it caused the time to reach the screen; the time of the later of the two.
void FinishUncovering(RepaintFigures& figures, const Watcher& watcher, ExposeWatcher& exposes, int handledBefore,
                      int shownBefore, qint64 startNs) {
    QElapsedTimer clock;
    clock.start();
    SyncWithServer();
    while (exposes.handled == handledBefore && clock.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        SyncWithServer();
    }
    // A repaint asked for by the expose arrives as a later event.
    Settle(30);
    qint64 endNs = exposes.handled > handledBefore ? exposes.handledNs : -1;
    if (watcher.shown > shownBefore) endNs = std::max(endNs, watcher.shownNs);
    if (endNs < 0) {
        ++figures.missed;
        return;
    }
    figures.times.push_back(static_cast<double>(endNs - startNs) / 1e6);
}

// (a) A plain top-level X window of another client over the whole viewer, mapped and unmapped.
RepaintFigures TimeUncovering(CVantrelDlg& dlg, Watcher& watcher, int n) {
    RepaintFigures figures;
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) {
        std::fprintf(stderr, "no second X connection\n");
        xcb_disconnect(other);
        figures.missed = n;
        return figures;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const QRect area = dlg.geometry();
    const xcb_window_t cover = xcb_generate_id(other);
    // Override-redirect: placed exactly over the viewer even where a window manager runs.
    const uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(other, XCB_COPY_FROM_PARENT, cover, screen->root, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                      static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const auto roundTrip = [other] { free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr)); };
    ExposeWatcher exposes(*dlg.windowHandle(), watcher);
    const int paintsBefore = watcher.paints;
    const int decodesBefore = Decodes(dlg);
    for (int i = 0; i < n; ++i) {
        xcb_map_window(other, cover);
        roundTrip();
        Settle(50);
        const int handledBefore = exposes.handled;
        const int shownBefore = watcher.shown;
        const qint64 start = watcher.Now();
        xcb_unmap_window(other, cover);
        roundTrip();  // the server has unmapped it and sent the viewer its expose
        ++figures.events;
        FinishUncovering(figures, watcher, exposes, handledBefore, shownBefore, start);
    }
    figures.paints = watcher.paints - paintsBefore;
    figures.decodes = Decodes(dlg) - decodesBefore;
    if (exposes.exposes == 0) std::fprintf(stderr, "the viewer was never sent an expose\n");
    xcb_destroy_window(other, cover);
    xcb_disconnect(other);
    return figures;
}

// (b) The viewer's own context menu, popped up over the picture and closed without a choice.
RepaintFigures TimeMenuClosing(CVantrelDlg& dlg, Watcher& watcher, Services& services, int n) {
    RepaintFigures figures;
    ExposeWatcher exposes(*dlg.windowHandle(), watcher);
    const QPoint at = dlg.mapToGlobal(dlg.rect().center());
    const int paintsBefore = watcher.paints;
    const int decodesBefore = Decodes(dlg);
    for (int i = 0; i < n; ++i) {
        int handledBefore = 0;
        int shownBefore = 0;
        qint64 start = 0;
        services.prompts.menuHandlers.push_back([&](QMenu& menu) -> QAction* {
            menu.popup(at);
            QElapsedTimer clock;
            clock.start();
            while ((!menu.windowHandle() || !menu.windowHandle()->isExposed()) && clock.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
            Settle(50);
            handledBefore = exposes.handled;
            shownBefore = watcher.shown;
            start = watcher.Now();
            menu.hide();
            return nullptr;
        });
        dlg.ShowContextMenu(at);
        ++figures.events;
        FinishUncovering(figures, watcher, exposes, handledBefore, shownBefore, start);
    }
    figures.paints = watcher.paints - paintsBefore;
    figures.decodes = Decodes(dlg) - decodesBefore;
    return figures;
}

// (c) The caption dialog's OK: from the dialog's answer to the new caption on screen, the caption
// moving between the bottom centre and the top left with another text each time.
RepaintFigures TimeCaptionEdit(CVantrelDlg& dlg, Watcher& watcher, Services& services, int n) {
    RepaintFigures figures;
    const int paintsBefore = watcher.paints;
    const int decodesBefore = Decodes(dlg);
    for (int i = 0; i < n; ++i) {
        const int shownBefore = watcher.shown;
        qint64 start = 0;
        services.prompts.dialogHandlers.push_back([&, i](QDialog& dialog) {
            auto* text = qobject_cast<CPictureTextDlg*>(&dialog);
            if (!text) return int(QDialog::Rejected);
            text->text = QStringLiteral("Caption number %1").arg(i);
            text->placement = i % 2 ? placement::TopLeft : placement::BottomCentre;
            start = watcher.Now();
            return int(QDialog::Accepted);
        });
        dlg.SetPictureText();
        ++figures.events;
        if (!WaitForPaint(watcher, shownBefore, 500)) {
            ++figures.missed;
            continue;
        }
        figures.times.push_back(static_cast<double>(watcher.shownNs - start) / 1e6);
        Settle(20);
    }
    figures.paints = watcher.paints - paintsBefore;
    figures.decodes = Decodes(dlg) - decodesBefore;
    return figures;
}

// (d) A repaint of the whole window, as a new picture or a zoom asks for.
RepaintFigures TimeFullRepaint(CVantrelDlg& dlg, Watcher& watcher, int n) {
    RepaintFigures figures;
    const int paintsBefore = watcher.paints;
    const int decodesBefore = Decodes(dlg);
    for (int i = 0; i < n; ++i) {
        const int shownBefore = watcher.shown;
        const qint64 start = watcher.Now();
        dlg.update();
        ++figures.events;
        if (!WaitForPaint(watcher, shownBefore)) {
            ++figures.missed;
            continue;
        }
        figures.times.push_back(static_cast<double>(watcher.shownNs - start) / 1e6);
    }
    figures.paints = watcher.paints - paintsBefore;
    figures.decodes = Decodes(dlg) - decodesBefore;
    return figures;
}

int Step(const QStringList& args) {
    const QString folder = args[2];
    const int mode = IntOption(args, QStringLiteral("--mode"), 0);
    const int interval = IntOption(args, QStringLiteral("--interval-ms"), 0);
    const int repaints = IntOption(args, QStringLiteral("--repaints"), 20);
    Services services;
    StoreSettings(services.profile, mode, false, 0, args.contains(QStringLiteral("--auto-hide")));
    Watcher watcher;
    const auto dlg = OpenViewer(services, watcher, {folder});
    // Each step here is timed as a picture decoded and shown. Keys under the burst interval apart
    // would otherwise be answered with "Loading..." in memory mode 0 and the picture stepped over.
    if (mode == 0) dlg->pictureView.Cache().burstMs = 0;
    const int count = dlg->slideShow.Pictures().Count();
    if (count < 2) {
        std::fprintf(stderr, "need at least two pictures in %s\n", qPrintable(folder));
        return 1;
    }

    // The first picture: nothing could be ready for it.
    int before = watcher.shown;
    PressRight(*dlg);
    if (!WaitForPaint(watcher, before)) return 1;

    std::vector<double> steps;
    std::vector<double> toPaint;  // from the key to the start of the paint
    const int paintsBeforeSteps = watcher.paints;
    for (int i = 1; i < count; ++i) {
        if (interval > 0) Settle(interval);
        before = watcher.shown;
        const qint64 start = watcher.Now();
        PressRight(*dlg);
        if (!WaitForPaint(watcher, before)) {
            std::fprintf(stderr, "no paint after a key\n");
            return 1;
        }
        steps.push_back(static_cast<double>(watcher.shownNs - start) / 1e6);
        toPaint.push_back(static_cast<double>(watcher.paintStartNs - start) / 1e6);
        if (dlg->slideShow.Current() != i) {
            std::fprintf(stderr, "position %d shown where %d was expected\n", dlg->slideShow.Current(), i);
            return 1;
        }
    }

    // Paint events the steps caused (one each, unless a step's paint asked for another).
    const int stepPaints = watcher.paints - paintsBeforeSteps;

    // Repaints of the picture on screen, each through the event that causes it.
    Settle(interval > 0 ? interval : 200);
    const RepaintFigures uncover = TimeUncovering(*dlg, watcher, repaints);
    const RepaintFigures menuClosed = TimeMenuClosing(*dlg, watcher, services, repaints);
    const RepaintFigures caption = TimeCaptionEdit(*dlg, watcher, services, repaints);
    const RepaintFigures full = TimeFullRepaint(*dlg, watcher, repaints);
    std::printf("pictures %d\n", count);
    std::printf("step_mean_ms %.2f\nstep_median_ms %.2f\nstep_p90_ms %.2f\nstep_max_ms %.2f\n", Mean(steps),
                Median(steps), Percentile(steps, 0.9), *std::max_element(steps.begin(), steps.end()));
    std::printf("key_to_paint_start_median_ms %.2f\n", Median(toPaint));
    std::printf("steps %zu\nstep_paints %d\n", steps.size(), stepPaints);
    uncover.Print("uncover");
    menuClosed.Print("menu");
    caption.Print("caption");
    full.Print("full_repaint");
    return 0;
}

int Hold(const QStringList& args) {
    const QString folder = args[2];
    const int mode = IntOption(args, QStringLiteral("--mode"), 1);
    const int seconds = IntOption(args, QStringLiteral("--seconds"), 3);
    const int rate = IntOption(args, QStringLiteral("--rate"), 30);
    Services services;
    StoreSettings(services.profile, mode, false, 0);
    Watcher watcher;
    const auto dlg = OpenViewer(services, watcher, {folder});
    int before = watcher.shown;
    PressRight(*dlg);
    if (!WaitForPaint(watcher, before)) return 1;
    Settle(1000);

    // The key repeats arrive on their own clock, as the X server sends them, busy window or not.
    watcher.position = [&dlg] { return dlg->slideShow.Current(); };
    const int total = seconds * rate;
    const int count = dlg->slideShow.Pictures().Count();
    const int expected = (dlg->slideShow.Current() + total) % count;
    const int keysBefore = watcher.keys;
    std::atomic<bool> done{false};
    std::atomic<qint64> lastKeyNs{0};
    QWidget* window = dlg.get();
    std::thread repeater([&] {
        for (int i = 0; i < total; ++i) {
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true));
            lastKeyNs = watcher.Now();
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / rate));
        }
        done = true;
    });
    // Until every key is handled and the picture of the last one is on screen.
    QElapsedTimer clock;
    clock.start();
    while (!done || watcher.keys - keysBefore < total || watcher.shownPosition != expected) {
        if (clock.elapsed() > 60000) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    repeater.join();
    const bool reached = watcher.shownPosition == expected;
    const double lagMs = static_cast<double>(watcher.shownNs - lastKeyNs) / 1e6;
    std::printf("keys %d\nlag_after_release_ms %.1f\nposition_ok %d\n", total, reached ? lagMs : -1.0, reached ? 1 : 0);
    return reached ? 0 : 1;
}

int Memory(const QStringList& args) {
    const QString folder = args[2];
    Services services;
    StoreSettings(services.profile, 2, false, 0);
    Watcher watcher;
    const auto dlg = OpenViewer(services, watcher, {folder});
    const int count = dlg->slideShow.Pictures().Count();
    for (int i = 0; i < count; ++i) {
        const int before = watcher.shown;
        PressRight(*dlg);
        if (!WaitForPaint(watcher, before)) return 1;
    }
    Settle(500);
    qint64 files = 0;
    qint64 fullDecode = 0;
    for (int i = 0; i < count; ++i) {
        const CPictureItem& item = dlg->slideShow.Pictures().At(i);
        files += QFileInfo(item.path).size();
        fullDecode += qint64(item.image.width) * item.image.height * 4;
        if (!item.inMemory) {
            std::fprintf(stderr, "picture %d is not held\n", i);
            return 1;
        }
    }
    std::printf("pictures %d\nfiles_mb %.1f\nrss_mb %.1f\npeak_rss_mb %.1f\nfull_decode_mb %.1f\n", count,
                files / 1048576.0, StatusKb("VmRSS:") / 1024.0, StatusKb("VmHWM:") / 1024.0, fullDecode / 1048576.0);
    return 0;
}

int Scan(const QStringList& args) {
    const QString folder = args[2];
    const int runs = IntOption(args, QStringLiteral("--runs"), 3);
    Services services;
    StoreSettings(services.profile, 0, true, 2);
    Watcher watcher;
    const auto dlg = OpenViewer(services, watcher, {});

    std::vector<double> times;
    int pictures = 0;
    QSet<QString> shownTexts;
    bool waitVisible = false;
    // What the wait dialog shows while the scan runs, sampled as a user would see it.
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* wait = qobject_cast<CWaitDlg*>(widget);
            if (!wait || !wait->isVisible()) continue;
            waitVisible = true;
            if (auto* label = wait->findChild<QLabel*>(QStringLiteral("status"))) shownTexts.insert(label->text());
        }
    });
    for (int run = 0; run < runs; ++run) {
        // Timed from the moment the folder is chosen, from an empty list (the list of the run before
        // goes untimed).
        QElapsedTimer clock;
        services.prompts.dialogHandlers.push_back([folder, &clock](QDialog& dialog) {
            qobject_cast<QFileDialog*>(&dialog)->selectFile(folder);
            clock.start();
            return int(QDialog::Accepted);
        });
        dlg->loader.ClearPictures();
        sampler.start();
        dlg->loader.LoadPicturesFromFolder();
        times.push_back(Ms(clock));
        sampler.stop();
        pictures = dlg->slideShow.Pictures().Count();
        Settle(100);
    }
    // Sorted by name: display positions follow the names.
    bool sorted = true;
    for (int i = 0; i < pictures && sorted; ++i) sorted = dlg->slideShow.Pictures().At(i).order >= 0;
    std::printf("pictures %d\nscan_median_ms %.1f\nscan_min_ms %.1f\nwait_visible %d\nwait_texts %lld\nsorted %d\n",
                pictures, Median(times), *std::min_element(times.begin(), times.end()), waitVisible ? 1 : 0,
                static_cast<long long>(shownTexts.size()), sorted ? 1 : 0);
    return 0;
}

int ScanCancel(const QStringList& args) {
    const QString folder = args[2];
    const int runs = IntOption(args, QStringLiteral("--runs"), 5);
    const int afterMs = IntOption(args, QStringLiteral("--after-ms"), 100);
    Services services;
    StoreSettings(services.profile, 0, true, 2);
    Watcher watcher;
    const auto dlg = OpenViewer(services, watcher, {});
    QObject gui;  // receives the click on the GUI thread
    std::vector<double> latencies;
    std::vector<double> found;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        std::thread user;
        services.prompts.dialogHandlers.push_back([&](QDialog& dialog) {
            qobject_cast<QFileDialog*>(&dialog)->selectFile(folder);
            clock.start();
            user = std::thread([&gui, afterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
                QMetaObject::invokeMethod(
                    &gui,
                    [] {
                        for (QWidget* widget : QApplication::topLevelWidgets())
                            if (auto* wait = qobject_cast<CWaitDlg*>(widget); wait && wait->isVisible())
                                wait->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
                    },
                    Qt::QueuedConnection);
            });
            return int(QDialog::Accepted);
        });
        dlg->loader.ClearPictures();
        dlg->loader.LoadPicturesFromFolder();
        const double total = Ms(clock);
        user.join();
        if (total < afterMs) {
            std::fprintf(stderr, "the load ended before the click (%.1f ms)\n", total);
            return 1;
        }
        latencies.push_back(total - afterMs);
        found.push_back(dlg->slideShow.Pictures().Count());
        Settle(100);
    }
    std::printf("cancel_after_ms %d\ncancel_to_end_median_ms %.1f\ncancel_to_end_max_ms %.1f\npictures_median %.0f\n",
                afterMs, Median(latencies), *std::max_element(latencies.begin(), latencies.end()), Median(found));
    return 0;
}

// The same scan through the loader with a window of the bench's own whose pump dispatches events
// at most every `pumpMs` (0: at every call) through the program's own EventPump: what the pump costs.
class PumpHost final : public LoaderHost, public SlideShowHost {
public:
    explicit PumpHost(int pumpMs) : pump(std::chrono::milliseconds(pumpMs)) {
        owner.setGeometry(0, 0, 800, 600);
        status.setParent(&owner);
        status.setGeometry(0, 0, 800, 20);
        owner.show();
    }
    QWidget* OwnerWindow() override { return &owner; }
    void SetStatusText(const QString& text, bool append = false) override {
        status.setText(append ? status.text() + text : text);
    }
    void InvalidatePicture() override { owner.update(); }
    void PumpMessages() override { pump.Pump(); }
    void SetPainting(bool) override {}
    void SetRunState(bool) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void SetSpeedText(int) override {}

private:
    EventPump pump;
    QWidget owner;
    QLabel status;
};

int ScanPump(const QStringList& args) {
    const QString folder = args[2];
    const int runs = IntOption(args, QStringLiteral("--runs"), 3);
    const int pumpMs = IntOption(args, QStringLiteral("--pump-ms"), 10);
    Services services;
    StoreSettings(services.profile, 0, true, 2);
    CVantrelSettings settings;
    settings.ReadSettings(services.profile);
    PumpHost host(pumpMs);
    CSlideShow show(settings, host);
    CPictureLoader loader(show, settings, services.platform, host);
    Settle(300);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        services.prompts.dialogHandlers.push_back([folder, &clock](QDialog& dialog) {
            qobject_cast<QFileDialog*>(&dialog)->selectFile(folder);
            clock.start();
            return int(QDialog::Accepted);
        });
        loader.ClearPictures();
        loader.LoadPicturesFromFolder();
        times.push_back(Ms(clock));
        Settle(100);
    }
    std::printf("pictures %d\nscan_median_ms %.1f\n", show.Pictures().Count(), Median(times));
    return 0;
}

// The find dialog's search with the pattern ".*" over a tree, sub-folders included, the dialog on
// screen and its list filling.
int Find(const QStringList& args) {
    const QString folder = args[2];
    const int runs = IntOption(args, QStringLiteral("--runs"), 3);
    Services services;
    std::vector<double> times;
    int hits = 0;
    for (int run = 0; run < runs; ++run) {
        CFileFindDlg dialog(services.platform);
        dialog.pattern = QStringLiteral(".*");
        dialog.seekSubDirs = true;
        dialog.show();
        Settle(200);
        QElapsedTimer clock;
        clock.start();
        if (!dialog.FindFilesInPath(folder)) return 1;
        times.push_back(Ms(clock));
        hits = dialog.ResultList()->count();
    }
    std::printf("hits %d\nfind_median_ms %.1f\n", hits, Median(times));
    return 0;
}

int Startup(const QStringList& args) {
    MemoryProfileStore profile;
    ScriptedPrompts prompts;
    LocalInstanceChannel instance(QStringLiteral("Vantrel.bench.%1").arg(QCoreApplication::applicationPid()));
    RecordingDesktop desktop;
    ProcMemoryStatus memory;
    RecordingSoundPlayer sound;
    const std::unique_ptr<AppBarShell> appBars = OpenAppBarShell();
    Platform platform{profile, prompts, instance, desktop, memory, sound, *appBars};
    StoreSettings(profile, 0, false, 0);

    // Ends the program once a picture has been painted and flushed.
    class FirstPicture : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !seen) {
                auto* dlg = qobject_cast<CVantrelDlg*>(watched);
                if (dlg && dlg->slideShow.Current() >= 0) {
                    seen = true;
                    QTimer::singleShot(0, dlg, [dlg] {
                        SyncWithServer();
                        dlg->EndDialog(0);
                    });
                }
            }
            return QObject::eventFilter(watched, event);
        }
        bool seen = false;
    } firstPicture;
    qApp->installEventFilter(&firstPicture);
    CVantrelApp program(platform);
    program.Run({args[2]});
    return firstPicture.seen ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    MapLargeBlocksSeparately();  // as the program's own start does
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_viewer step|hold|memory|scan|startup <folder or file> [options]\n");
        return 2;
    }
    const QString command = args[1];
    if (command == QLatin1String("step")) return Step(args);
    if (command == QLatin1String("hold")) return Hold(args);
    if (command == QLatin1String("memory")) return Memory(args);
    if (command == QLatin1String("scan")) return Scan(args);
    if (command == QLatin1String("startup")) return Startup(args);
    if (command == QLatin1String("scan-pump")) return ScanPump(args);
    if (command == QLatin1String("scan-cancel")) return ScanCancel(args);
    if (command == QLatin1String("find")) return Find(args);
    std::fprintf(stderr, "unknown command %s\n", qPrintable(command));
    return 2;
}
