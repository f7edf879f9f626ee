#include "app/vantrel_dlg.h"
#include "display/picture_cache.h"
#include "options/picture_text_dlg.h"
#include "persistence/color_ref.h"
#include "toolbar/app_bar_codes.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QPaintEvent>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

// Failures list a region's rectangles.
static void PrintTo(const QRegion& region, std::ostream* os) {
    for (const QRect& r : region) *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace vantrel {
namespace {

// Records the region of every paint of a widget.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

// The main window showing one red picture on black, its captions in white.
struct Shown {
    Shown() {
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        window = std::make_unique<CVantrelDlg>(services.platform, QStringList{});
        window->OnInitDialog();
        window->settings.BkColor = ToColorRef(Qt::black);
        window->settings.TextColor = ToColorRef(Qt::white);
        window->settings.ShowLoadingText = 0;
        window->settings.StretchPics = 0;
        window->settings.LfPicText.lfHeight = -24;
        auto item = std::make_unique<CPictureItem>();
        item->path = dir.filePath(QStringLiteral("p.png"));
        item->name = QStringLiteral("p.png");
        test::WritePicture(item->path, 40, 30, Qt::red);
        item->caption = QStringLiteral("Old caption at the bottom");
        item->placement = 7;
        window->slideShow.Pictures().Append(std::move(item));
        window->OnAppBarCallback(ABC_NEXT, 0);
        Settle();
    }
    CPictureItem& Item() { return window->slideShow.Pictures().At(0); }
    // Lets every pending paint reach the window's backing store.
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // What the window system shows of the window now (its backing store, not a new paint).
    QImage OnScreen() { return window->screen()->grabWindow(window->winId()).toImage(); }

    QTemporaryDir dir;
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
};

// Counts the caption's white pixels in a band of rows.
int WhiteIn(const QImage& image, int top, int bottom) {
    int white = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x) white += image.pixelColor(x, y).green() > 128;
    return white;
}

// The caption dialog's OK repaints the old and the new caption's bands only, and the screen then
// shows the new caption and no trace of the old one.
TEST(Repaint, CaptionEditRepaintsTheOldAndNewCaptionOnly) {
    Shown s;
    CVantrelDlg& w = *s.window;
    const QImage before = s.OnScreen();
    ASSERT_FALSE(before.isNull());
    const int h = before.height();
    ASSERT_GT(WhiteIn(before, h / 2, h), 0) << "the old caption at the bottom";
    ASSERT_EQ(WhiteIn(before, 0, h / 2), 0);
    const std::optional<QRegion> oldBand = w.pictureView.CaptionRegion(s.Item(), &w);
    ASSERT_TRUE(oldBand);

    PaintRecorder paints(w);
    s.services.prompts.dialogHandlers.push_back([](QDialog& box) {
        auto& dialog = static_cast<CPictureTextDlg&>(box);
        dialog.text = QStringLiteral("New caption at the top");
        dialog.placement = 0;
        return static_cast<int>(QDialog::Accepted);
    });
    w.SetPictureText();
    s.Settle();

    const std::optional<QRegion> newBand = w.pictureView.CaptionRegion(s.Item(), &w);
    ASSERT_TRUE(newBand);
    QRegion painted;
    for (const QRegion& region : paints.regions) painted |= region;
    // The bands are in the picture area's coordinates, below the docked bar.
    EXPECT_EQ(painted, (*oldBand | *newBand).translated(w.PictureArea().topLeft()));
    EXPECT_FALSE(painted.contains(w.rect().center())) << "the picture itself is not repainted";

    const QImage after = s.OnScreen();
    EXPECT_GT(WhiteIn(after, 0, h / 2), 0) << "the new caption is shown";
    EXPECT_EQ(WhiteIn(after, h / 2, h), 0) << "the old caption is gone";
    EXPECT_EQ(after.pixelColor(after.rect().center()), QColor(Qt::red));

    // Cancel changes nothing and repaints nothing.
    paints.regions.clear();
    s.services.prompts.dialogHandlers.push_back([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    w.SetPictureText();
    s.Settle();
    EXPECT_TRUE(paints.regions.empty());
}

// A picture whose neighbouring pixels all differ, so that a shifted or stale part shows.
bool WritePattern(const QString& path, int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor((x * 37 + seed) % 256, (y * 53 + seed) % 256, ((x + y) * 11) % 256));
    return image.save(path);
}

// Steps between a wide and a narrow picture, forward and back, in memory mode 1 on two backgrounds
// and with captions in different places: after every step the screen shows what a full paint
// shows, and a step between pictures held in memory repaints less than the whole window, never the
// background in the window's corners.
TEST(Repaint, StepsLeaveTheScreenAsAFullPaint) {
    const struct {
        QColor background;
        int stretch;
    } looks[] = {{Qt::black, 0}, {QColor(40, 90, 160), 1}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.background.name().toStdString());
        QTemporaryDir dir;
        test::TestPlatform services;
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        CVantrelDlg w(services.platform, QStringList{});
        w.OnInitDialog();
        w.settings.BkColor = ToColorRef(look.background);
        w.settings.TextColor = ToColorRef(Qt::white);
        w.settings.StretchPics = look.stretch;
        w.settings.LoadPicsToMem = 1;
        w.settings.LfPicText.lfHeight = -20;
        const struct {
            const char* name;
            int width, height;
            const char* caption;
            int placement;
        } pictures[] = {{"wide.png", 300, 120, "A wide one at the bottom", 7},
                        {"narrow.png", 90, 200, "Narrow, top left", 0},
                        {"wide2.png", 300, 120, "", 0}};
        for (const auto& p : pictures) {
            auto item = std::make_unique<CPictureItem>();
            item->path = dir.filePath(QString::fromLatin1(p.name));
            item->name = QString::fromLatin1(p.name);
            ASSERT_TRUE(WritePattern(item->path, p.width, p.height, item->name.size() * 40));
            item->caption = QString::fromLatin1(p.caption);
            item->placement = p.placement;
            w.slideShow.Pictures().Append(std::move(item));
        }
        // The events, and the neighbours' reads and decodes on the cache's workers.
        const auto settle = [&w] {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            EXPECT_TRUE(test::WaitUntil([&w] { return !w.pictureView.Cache().IsBusy(); }));
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        };
        w.OnAppBarCallback(ABC_NEXT, 0);
        settle();

        PaintRecorder paints(w);
        const int steps[] = {ABC_NEXT, ABC_NEXT, ABC_PREVIOUS, ABC_PREVIOUS, ABC_NEXT, ABC_NEXT, ABC_NEXT};
        int partial = 0;
        for (const int step : steps) {
            paints.regions.clear();
            w.OnAppBarCallback(step, 0);
            settle();
            const int position = w.slideShow.Current();
            ASSERT_FALSE(paints.regions.empty()) << position;
            QRegion painted;
            for (const QRegion& region : paints.regions) painted |= region;
            if (painted != QRegion(w.rect())) {
                ++partial;
                EXPECT_FALSE(painted.contains(QPoint(0, w.height() - 1))) << position;
                EXPECT_FALSE(painted.contains(QPoint(w.width() - 1, w.height() - 1))) << position;
            }
            const QImage screen = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage full = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(screen.size(), full.size());
            EXPECT_TRUE(screen == full) << "position " << position;
        }
        EXPECT_GE(partial, 5) << "every step but those to a picture not yet held";
    }
}

// A picture whose decode takes long (held at a gate here) leaves the window answering: the
// screen shows "Loading..." meanwhile, Right shows the next picture and Alt+F4 asks its question
// while the decode still runs; the raster is kept, so the step back shows it without a second
// decode.
TEST(Repaint, AWindowDecodingAHugePictureAnswersKeys) {
    QTemporaryDir dir;
    test::TestPlatform services;
    services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
    CVantrelDlg w(services.platform, QStringList{});
    w.OnInitDialog();
    w.settings.BkColor = ToColorRef(Qt::black);
    w.settings.TextColor = ToColorRef(Qt::white);
    w.settings.ShowLoadingText = 1;
    w.settings.OutTextPlacement = 4;
    w.settings.LoadPicsToMem = 0;
    w.settings.ExitQuestion = 1;
    const std::pair<const char*, QColor> pictures[] = {{"huge.png", Qt::green}, {"small.png", Qt::red}};
    for (const auto& [name, color] : pictures) {
        auto item = std::make_unique<CPictureItem>();
        item->path = dir.filePath(QString::fromLatin1(name));
        item->name = QString::fromLatin1(name);
        ASSERT_TRUE(test::WritePicture(item->path, name[0] == 'h' ? 1200 : 40, name[0] == 'h' ? 900 : 30, color));
        w.slideShow.Pictures().Append(std::move(item));
    }
    CPictureCache& cache = w.pictureView.Cache();
    cache.inlinePixels = 100000;  // the first one is decoded on a worker, the second at its draw
    cache.graceMs = 0;
    cache.burstMs = 0;  // the keys below come back to back, but stand for a person's steps
    QSemaphore gate;
    cache.decodeHook = [&](int) { gate.tryAcquire(1, 20000); };
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    const auto screen = [&] { return w.screen()->grabWindow(w.winId()).toImage(); };
    const auto whiteIn = [](const QImage& image) {
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) white += image.pixelColor(x, y) == QColor(Qt::white);
        return white;
    };

    w.OnAppBarCallback(ABC_NEXT, 0);
    settle();
    QImage shown = screen();
    EXPECT_GT(whiteIn(shown), 0) << "Loading... on screen";
    EXPECT_EQ(shown.pixelColor(shown.rect().center() + QPoint(0, 100)), QColor(Qt::black));

    QTest::keyClick(&w, Qt::Key_Right);
    settle();
    EXPECT_EQ(w.slideShow.Current(), 1);
    shown = screen();
    EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(Qt::red));
    services.prompts.answers.push_back(MessageAnswer::No);
    QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier);
    ASSERT_FALSE(services.prompts.messages.empty());
    EXPECT_EQ(services.prompts.messages.back().text, QStringLiteral("Do you realy want to exit?"));
    EXPECT_FALSE(w.IsEnded());
    EXPECT_TRUE(cache.IsBusy()) << "all while the decode runs";

    gate.release(10);
    ASSERT_TRUE(test::WaitUntil([&] { return !cache.IsBusy(); }));
    QTest::keyClick(&w, Qt::Key_Left);
    settle();
    shown = screen();
    EXPECT_EQ(shown.pixelColor(shown.rect().center()), QColor(Qt::green));
    EXPECT_EQ(cache.DecodesRun(), 1) << "decoded once";
}

}  // namespace
}  // namespace vantrel
