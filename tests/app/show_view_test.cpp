#include "app/vantrel_dlg.h"
#include "toolbar/app_bar_codes.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// A started main window without the folder question, its pictures written by the test.
struct Viewed {
    Viewed() {
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        window = std::make_unique<CVantrelDlg>(services.platform, QStringList{});
        window->OnInitDialog();
        window->settings.ShowLoadingText = 0;
        window->slideShow.StopShow();
        Settle();
    }
    void Add(const QImage& picture, const QString& name) {
        auto item = std::make_unique<CPictureItem>();
        item->path = dir.filePath(name);
        item->name = name;
        ASSERT_TRUE(picture.save(item->path));
        window->slideShow.Pictures().Append(std::move(item));
    }
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(window.get(), key);
        Settle();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }
    void Drag(QPoint from, QPoint to) {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Settle();
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        Settle();
    }
    // What the window system shows of the picture area now, in its own coordinates.
    QImage OnScreen() { return window->screen()->grabWindow(window->winId()).toImage().copy(Area()); }
    QRect Area() const { return window->PictureArea(); }

    QTemporaryDir dir;
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
};

// Every pixel of the picture differs from its neighbours, so a screen pixel names the picture
// pixel it shows.
QColor Pixel(int x, int y) { return QColor(x % 256, y % 256, (x / 256 * 40 + y / 256 * 90 + x * 7 + y * 3) % 256); }
QImage Numbered(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, Pixel(x, y));
    return image;
}

// Whether the screen shows the picture at one pixel per pixel with its pixel (dx, dy) at the
// window's top-left corner, checked on a grid of points.
::testing::AssertionResult ShowsAtNaturalSize(const QImage& screen, int dx, int dy) {
    for (int y = 1; y < screen.height(); y += screen.height() / 7)
        for (int x = 1; x < screen.width(); x += screen.width() / 9)
            if (screen.pixelColor(x, y) != Pixel(x + dx, y + dy))
                return ::testing::AssertionFailure() << "at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// The 1 key shows a picture larger than the window at one picture pixel per screen pixel,
// centred; a drag pans it and never past its edges; stepping keeps the view for the next picture,
// centred; the key again brings back the fitted view. The keypad's 1 is not this key.
TEST(NaturalSize, OneShowsPixelForPixelPansAndTogglesBack) {
    Viewed v;
    CVantrelDlg& w = *v.window;
    const int W = v.Area().width(), H = v.Area().height();
    ASSERT_GT(W, 100);
    const int pw = 2 * W + 40, ph = 2 * H + 20;
    v.Add(Numbered(pw, ph), QStringLiteral("big.png"));
    v.Add(Numbered(pw, ph), QStringLiteral("big2.png"));
    w.OnAppBarCallback(ABC_NEXT, 0);
    v.Settle();
    const int cx = (pw - v.Area().width()) / 2, cy = (ph - v.Area().height()) / 2;
    EXPECT_FALSE(ShowsAtNaturalSize(v.OnScreen(), cx, cy)) << "fitted at first";

    QTest::keyClick(&w, Qt::Key_1, Qt::KeypadModifier);
    v.Settle();
    EXPECT_FALSE(ShowsAtNaturalSize(v.OnScreen(), cx, cy)) << "the keypad's 1 is not the key";

    v.Key(Qt::Key_1);
    const int kw = v.Area().width(), kh = v.Area().height();
    const int nx = -((kw - pw) / 2), ny = -((kh - ph) / 2);
    EXPECT_TRUE(ShowsAtNaturalSize(v.OnScreen(), nx, ny));

    const QPoint centre(kw / 2, kh / 2);
    v.Drag(centre, centre + QPoint(-100, -30));
    EXPECT_TRUE(ShowsAtNaturalSize(v.OnScreen(), nx + 100, ny + 30)) << "dragged left and up";
    v.Drag(centre, centre + QPoint(-50, 0));
    EXPECT_TRUE(ShowsAtNaturalSize(v.OnScreen(), nx + 150, ny + 30)) << "a second drag goes on from there";
    v.Drag(centre, centre + QPoint(-5 * kw, 5 * kh));
    EXPECT_TRUE(ShowsAtNaturalSize(v.OnScreen(), pw - kw, 0)) << "stops at the right and top edges";

    v.Key(Qt::Key_Right);
    EXPECT_TRUE(ShowsAtNaturalSize(v.OnScreen(), nx, ny)) << "the next picture comes centred";

    v.Key(Qt::Key_1);
    EXPECT_FALSE(ShowsAtNaturalSize(v.OnScreen(), nx, ny));
    const QImage fitted = v.OnScreen();
    w.update();
    v.Settle();
    EXPECT_EQ(v.OnScreen(), fitted);
}

// A picture smaller than the window stays centred at natural size whatever the drag, also with
// stretching on.
TEST(NaturalSize, ASmallPictureStaysCentredAndUnstretched) {
    Viewed v;
    CVantrelDlg& w = *v.window;
    w.settings.StretchPics = 1;
    w.settings.BkColor = 0;
    v.Add(Numbered(60, 40), QStringLiteral("small.png"));
    w.OnAppBarCallback(ABC_NEXT, 0);
    v.Key(Qt::Key_1);
    const QPoint centre(v.Area().width() / 2, v.Area().height() / 2);
    v.Drag(centre, centre + QPoint(70, 90));
    const QImage screen = v.OnScreen();
    const int left = (v.Area().width() - 60) / 2, top = (v.Area().height() - 40) / 2;
    for (const QPoint p : {QPoint(0, 0), QPoint(59, 39), QPoint(30, 17)})
        EXPECT_EQ(screen.pixelColor(left + p.x(), top + p.y()), Pixel(p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_EQ(screen.pixelColor(left - 1, top), QColor(Qt::black));
    EXPECT_EQ(screen.pixelColor(left + 60, top + 39), QColor(Qt::black));
}

QImage Plain(const QColor& colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Within two steps of each channel: the rounding of a blend.
::testing::AssertionResult Near(const QColor& seen, const QColor& wanted) {
    if (std::abs(seen.red() - wanted.red()) <= 2 && std::abs(seen.green() - wanted.green()) <= 2 &&
        std::abs(seen.blue() - wanted.blue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "seen " << seen.name().toStdString() << ", wanted "
                                         << wanted.name().toStdString();
}

// With cross-fades on, a step and a timed advance fade the old picture into the new one over the
// chosen length (the frame halfway is an even blend of both) and play the slide sound once; a key
// during a fade ends it at once, and a step made by a key during a fade shows at once.
TEST(CrossFade, StepsAndAdvancesBlendAndAKeyEndsTheFade) {
    Viewed v;
    CVantrelDlg& w = *v.window;
    qint64 now = 0;
    w.crossFade.clock = [&now] { return now; };
    w.settings.TransitionMs = 1000;
    w.settings.StretchPics = 1;
    w.settings.SlideSoundNr = 1;
    v.Add(Plain(Qt::red), QStringLiteral("red.png"));
    v.Add(Plain(Qt::blue), QStringLiteral("blue.png"));
    v.Add(Plain(Qt::green), QStringLiteral("green.png"));
    v.Add(Plain(Qt::white), QStringLiteral("white.png"));
    w.OnAppBarCallback(ABC_NEXT, 0);
    v.Settle();
    const auto centre = [&] { return v.OnScreen().pixelColor(v.Area().width() / 2, v.Area().height() / 2); };
    const auto frameAt = [&](qint64 ms) {
        now = ms;
        w.update();
        v.Settle();
        return centre();
    };
    ASSERT_EQ(centre(), QColor(Qt::red));
    const std::size_t sounds = v.services.sound.played.size();

    w.OnAppBarCallback(ABC_NEXT, 0);
    v.Settle();
    EXPECT_TRUE(w.crossFade.Running());
    EXPECT_EQ(centre(), QColor(Qt::red)) << "the fade starts from the old picture";
    EXPECT_TRUE(Near(frameAt(250), QColor(191, 0, 64)));
    EXPECT_TRUE(Near(frameAt(500), QColor(128, 0, 128))) << "halfway";
    EXPECT_EQ(frameAt(1000), QColor(Qt::blue));
    EXPECT_FALSE(w.crossFade.Running());
    EXPECT_EQ(v.services.sound.played.size(), sounds + 1) << "one slide sound for the whole fade";

    // A timed advance fades too; a key that is no step ends it.
    w.slideShow.StartShow();
    w.slideShow.SetTickCount(static_cast<std::uint32_t>(w.settings.SlideSecInterva - 1));
    w.OnTimer(CVantrelDlg::TIMER_SLIDE);
    EXPECT_TRUE(Near(frameAt(1500), QColor(0, 128, 128)));
    v.Key(Qt::Key_Up);
    EXPECT_FALSE(w.crossFade.Running());
    EXPECT_EQ(centre(), QColor(Qt::green));
    EXPECT_EQ(w.settings.SlideSecInterva, 4) << "the key still did its work";

    // A step key during a fade ends it and shows its own picture at once.
    w.OnAppBarCallback(ABC_NEXT, 0);
    EXPECT_TRUE(Near(frameAt(1750), QColor(64, 255, 64)));
    v.Key(Qt::Key_Left);
    EXPECT_FALSE(w.crossFade.Running());
    EXPECT_EQ(w.slideShow.Current(), 2);
    EXPECT_EQ(centre(), QColor(Qt::green));

    // Off again: a step shows at once.
    w.settings.TransitionMs = 0;
    w.OnAppBarCallback(ABC_NEXT, 0);
    v.Settle();
    EXPECT_FALSE(w.crossFade.Running());
    EXPECT_EQ(centre(), QColor(Qt::white));
}

// An animated GIF of plain frames in the colours, each shown for its hundredths of a second,
// looping for ever. Its LZW stream sends a clear code before every two pixels, so every code
// stays three bits wide.
QByteArray AnimatedGif(int w, int h, const std::vector<std::pair<QColor, int>>& frames) {
    QByteArray gif("GIF89a");
    const auto word = [&gif](int v) {
        gif.append(char(v & 0xff));
        gif.append(char((v >> 8) & 0xff));
    };
    word(w);
    word(h);
    gif.append(char(0xf1));  // a global table of 4 colours
    gif.append(char(0));
    gif.append(char(0));
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < static_cast<int>(frames.size()) ? frames[static_cast<std::size_t>(i)].first : Qt::black;
        gif.append(char(c.red()));
        gif.append(char(c.green()));
        gif.append(char(c.blue()));
    }
    gif.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        gif.append(QByteArray("\x21\xf9\x04\x00", 4));
        word(frames[f].second);
        gif.append(QByteArray("\x00\x00", 2));
        gif.append(char(0x2c));
        word(0);
        word(0);
        word(w);
        word(h);
        gif.append(char(0));
        gif.append(char(2));  // minimum code size
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        const auto code = [&](int c) {
            bits |= quint32(c) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < w * h; ++p) {
            if (p % 2 == 0) code(4);
            code(static_cast<int>(f));
        }
        code(5);
        if (count > 0) data.append(char(bits & 0xff));
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    }
    gif.append(char(0x3b));
    return gif;
}

// An animated GIF plays at its own frame timing while it is shown, looping, in either memory mode
// (kept frames with memory loading, one frame at a time without); a timed show waits for the end of
// its first loop when that is longer than the interval, and then moves on.
TEST(Animation, AGifPlaysAtItsTimingAndHoldsTheShowForOneLoop) {
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        Viewed v;
        CVantrelDlg& w = *v.window;
        w.animation.timed = false;
        w.settings.LoadPicsToMem = mode;
        w.settings.StretchPics = 1;
        w.settings.SlideSecInterva = 1;
        const QString path = v.dir.filePath(QStringLiteral("moving.gif"));
        ASSERT_TRUE(test::WriteBytes(path, AnimatedGif(16, 12, {{Qt::red, 100}, {Qt::green, 150}, {Qt::blue, 120}})));
        auto item = std::make_unique<CPictureItem>();
        item->path = path;
        item->name = QStringLiteral("moving.gif");
        w.slideShow.Pictures().Append(std::move(item));
        v.Add(Plain(Qt::white), QStringLiteral("still.png"));
        w.OnAppBarCallback(ABC_NEXT, 0);
        v.Settle();
        const auto centre = [&] { return v.OnScreen().pixelColor(v.Area().width() / 2, v.Area().height() / 2); };

        ASSERT_TRUE(w.animation.Playing());
        EXPECT_EQ(centre(), QColor(Qt::red));
        EXPECT_EQ(w.animation.DelayMs(), 1000);
        const std::size_t sounds = v.services.sound.played.size();
        w.slideShow.StartShow();
        w.slideShow.SetTickCount(0);
        w.OnTimer(CVantrelDlg::TIMER_SLIDE);
        EXPECT_EQ(w.slideShow.Current(), 0) << "the first loop is not over";

        w.animation.Advance();
        v.Settle();
        EXPECT_EQ(centre(), QColor(Qt::green));
        EXPECT_EQ(w.animation.DelayMs(), 1500);
        w.animation.Advance();
        v.Settle();
        EXPECT_EQ(centre(), QColor(Qt::blue));
        EXPECT_EQ(w.animation.DelayMs(), 1200);
        w.OnTimer(CVantrelDlg::TIMER_SLIDE);
        EXPECT_EQ(w.slideShow.Current(), 0);
        EXPECT_EQ(w.animation.FramesHeld(), mode == 0 ? 1 : 3);

        w.animation.Advance();
        v.Settle();
        EXPECT_EQ(centre(), QColor(Qt::red)) << "loops";
        EXPECT_EQ(w.animation.LoopsShown(), 1);
        w.animation.Advance();
        v.Settle();
        EXPECT_EQ(centre(), QColor(Qt::green));
        EXPECT_EQ(v.services.sound.played.size(), sounds) << "frames play no slide sound";

        w.OnTimer(CVantrelDlg::TIMER_SLIDE);
        EXPECT_EQ(w.slideShow.Current(), 1) << "one loop shown: the show goes on";
        // The still picture's paint ends the animation (on a loaded machine after a few rounds of
        // events).
        EXPECT_TRUE(test::WaitUntil([&] { return !w.animation.Playing(); }));
        EXPECT_EQ(centre(), QColor(Qt::white));
    }
}

}  // namespace
}  // namespace vantrel
