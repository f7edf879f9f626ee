/*
 * Checks a docking bar from its plain arithmetic up to whole bars on a shell. The rules and the
 * slide plan are tested as functions on fixed rectangles; the next test slides a real window and
 * records the tops it passes through. The last two tests put two bars on one ScreenAppBarShell of
 * 800 x 600 and compare window geometry with the space the shell holds reserved. That shared shell
 * is how one bar affects the other, so the order in which they register and choose a side matters.
 */
#include "toolbar/app_bar.h"
#include "platform/screen_app_bar_shell.h"
#include "toolbar/app_bar_slider.h"

#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

constexpr unsigned kLeft = AppBarShell::ABE_LEFT;
constexpr unsigned kTop = AppBarShell::ABE_TOP;
constexpr unsigned kRight = AppBarShell::ABE_RIGHT;
constexpr unsigned kBottom = AppBarShell::ABE_BOTTOM;

TEST(AppBarRules, ThicknessAndStripChangeOnlyTheInnerSide) {
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        unsigned edge;
        QRect thick;  // thickness 30
        QRect strip;
    } cases[] = {
        {kLeft, QRect(0, 0, 30, 768), QRect(0, 0, 2, 768)},
        {kTop, QRect(0, 0, 1024, 30), QRect(0, 0, 1024, 2)},
        {kRight, QRect(994, 0, 30, 768), QRect(1022, 0, 2, 768)},
        {kBottom, QRect(0, 738, 1024, 30), QRect(0, 766, 1024, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        // The side at the screen edge stays put and the opposite one moves: at the right edge a
        // thickness of 30 gives x = 1024 - 30 = 994, and the 2-pixel strip gives 1024 - 2 = 1022.
        EXPECT_EQ(ApplyThickness(screen, c.edge, 30), c.thick);
        EXPECT_EQ(ApplyStrip(screen, c.edge), c.strip);
    }
}

TEST(AppBarSlider, PlansHideInPlaceSizeAndShowFromOffTheEdge) {
    const QRect full(0, 0, 1024, 29);
    const QRect strip(0, 0, 1024, 2);

    // The last two arguments are the hide and the show duration. Going from height 29 to 2 is a
    // hide, so the plan takes 400 ms and a distance of 2 - 29 = -27.
    const auto hide = CAppBarSlider::MakePlan(full, strip, 400, 200);
    EXPECT_FALSE(hide.showing);
    EXPECT_EQ(hide.start, full);  // moves out at its full size, then is cut to the strip
    EXPECT_EQ(hide.distance, QPoint(0, -27));
    EXPECT_EQ(hide.durationMs, 400);

    const auto show = CAppBarSlider::MakePlan(strip, full, 400, 200);
    EXPECT_TRUE(show.showing);
    EXPECT_EQ(show.start, QRect(0, -27, 1024, 29));  // only the bottom 2 pixels on screen
    EXPECT_EQ(show.distance, QPoint(0, 27));
    EXPECT_EQ(show.durationMs, 200);

    // Positions follow the elapsed time, truncating towards zero, and stop at the end.
    EXPECT_EQ(CAppBarSlider::PositionAt(hide, 0), QPoint(0, 0));
    EXPECT_EQ(CAppBarSlider::PositionAt(hide, 100), QPoint(0, -6));  // -27 * 100 / 400 = -6.75
    // -27 * 399 / 400 = -26.93, so one millisecond before the end the offset is still a pixel
    // short.
    EXPECT_EQ(CAppBarSlider::PositionAt(hide, 399), QPoint(0, -26));
    EXPECT_EQ(CAppBarSlider::PositionAt(hide, 5000), QPoint(0, -27));
    EXPECT_EQ(CAppBarSlider::PositionAt(show, 100), QPoint(0, -14));  // -27 + 13
}

TEST(AppBarSlider, EndsExactlyOnTheTargetThroughOrderedFrames) {
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 300, 29);
    window.show();
    std::vector<int> tops;
    struct Recorder : QObject {
        std::vector<int>* tops;
        bool eventFilter(QObject* o, QEvent* e) override {
            // A Move event arrives after the geometry has changed, so y() is already the new top.
            // Returning false lets the window handle the event as usual.
            if (e->type() == QEvent::Move) tops->push_back(static_cast<QWidget*>(o)->y());
            return false;
        }
    } recorder;
    recorder.tops = &tops;
    window.installEventFilter(&recorder);

    CAppBarSlider().Slide(window, QRect(0, 0, 300, 2));
    EXPECT_EQ(window.geometry(), QRect(0, 0, 300, 2));
    // It moves up through the frames, then is cut to the strip back at the edge.
    ASSERT_GE(tops.size(), 2u);
    EXPECT_EQ(tops.back(), 0);
    // The final cut puts the top back at 0 and would break the upward order, so it is removed
    // first. The size check above guarantees that a frame is left for back().
    tops.pop_back();
    EXPECT_TRUE(std::is_sorted(tops.rbegin(), tops.rend())) << "the bar only moves up while hiding";
    EXPECT_GE(tops.back(), -27);

    tops.clear();
    CAppBarSlider().Slide(window, QRect(0, 0, 300, 29));
    EXPECT_EQ(window.geometry(), QRect(0, 0, 300, 29));
    ASSERT_FALSE(tops.empty());
    EXPECT_EQ(tops.front(), -27);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << "the bar only moves down while showing";
}

// Two bars at the top edge: the later one docks below the first and keeps its own thickness.
TEST(AppBar, SecondBarAtAnEdgeDocksBelowTheFirst) {
    ScreenAppBarShell shell(QRect(0, 0, 800, 600));
    QWidget first, second;
    CAppBar a(first, shell), b(second, shell);
    for (CAppBar* bar : {&a, &b}) {
        AppBarOptions options;
        options.height = bar == &a ? 20 : 25;
        bar->SetOptions(options);
        ASSERT_TRUE(bar->Register());
        // The first bar is docked before the second one asks, so the second finds 20 pixels taken
        // and starts at y = 20.
        bar->SetSide(kTop);
    }
    EXPECT_EQ(first.geometry(), QRect(0, 0, 800, 20));
    EXPECT_EQ(second.geometry(), QRect(0, 20, 800, 25));
    EXPECT_EQ(shell.ReservedRect(second), QRect(0, 20, 800, 25));

    // Registering twice is refused; removal releases the place.
    EXPECT_FALSE(shell.New(first));
    EXPECT_TRUE(a.Unregister());
    EXPECT_FALSE(a.IsRegistered());
    // Asking for the same edge again after the release moves b from y = 20 to 0, still 25 high.
    b.SetSide(kTop);
    EXPECT_EQ(second.geometry(), QRect(0, 0, 800, 25));
}

TEST(AppBar, AutoHideIsOneBarPerEdgeAndOffNeedsToBeTheListedBar) {
    ScreenAppBarShell shell(QRect(0, 0, 800, 600));
    QWidget first, second;
    CAppBar a(first, shell), b(second, shell);
    AppBarOptions options;
    options.height = 20;
    a.SetOptions(options);
    b.SetOptions(options);
    a.Register();
    b.Register();
    a.SetSide(kTop);
    b.SetSide(kBottom);

    {
        // The usual start (the stored setting switches a docked bar's auto-hide off) is no error,
        // and says nothing on the terminal.
        static QStringList logged;
        // The list is static because a message handler is a plain function pointer and its lambda
        // cannot capture. Clearing it drops what a repeated run of the test may have left.
        logged.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
        EXPECT_FALSE(b.SetAutoHide(false)) << "not the edge's auto-hide bar";
        qInstallMessageHandler(previous);
        EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
    }
    EXPECT_TRUE(a.SetAutoHide(true));
    EXPECT_EQ(first.geometry(), QRect(0, 0, 800, 2));
    EXPECT_EQ(a.SavedRect(), QRect(0, 0, 800, 20));
    EXPECT_TRUE(shell.ReservedRect(first).isEmpty()) << "an auto-hide bar reserves nothing";
    EXPECT_FALSE(a.SetAutoHide(true)) << "the edge has its auto-hide bar already";

    shell.SetForeignAutoHideBar(kBottom, true);
    // One foreign bar at the bottom is enough to refuse b. The refusal must leave no trace: the
    // option stays off and b stays docked at y = 600 - 20 = 580.
    EXPECT_FALSE(b.SetAutoHide(true));
    EXPECT_FALSE(b.GetOptions().autoHide);
    EXPECT_EQ(second.geometry(), QRect(0, 580, 800, 20));

    EXPECT_TRUE(a.SetAutoHide(false));
    EXPECT_EQ(first.geometry(), QRect(0, 0, 800, 20));
    EXPECT_EQ(shell.ReservedRect(first), QRect(0, 0, 800, 20));
}

}  // namespace
}  // namespace vantrel
