#include "toolbar/app_bar_dlg.h"
#include "platform/dialog_units.h"
#include "platform/screen_app_bar_shell.h"
#include "support/fixtures.h"
#include "support/test_platform.h"
#include "toolbar/app_bar_codes.h"
#include "toolbar/recording_target.h"
#include "widgets/icon_button.h"
#include "widgets/num_edit.h"

#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace vantrel {
namespace {

using Sent = test::RecordingTarget::Sent;
using Sends = std::vector<Sent>;

constexpr QRect kScreen(0, 0, 1024, 768);
constexpr QPoint kAway(500, 500);  // a pointer position below the bar

// A toolbar on an in-process shell, with a recording target and another window that can take the
// foreground.
class AppBarDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCursor::setPos(kAway);
        other.setGeometry(100, 200, 300, 200);
        other.show();
        Activate(other);
        bar = std::make_unique<CAppBarDlg>(tp.platform, shell);
        bar->SetNotifyTarget(&target, 0);
        // The program's other window stays in front, also after the bar's own activation on show.
        QTest::qWait(20);
        Activate(other);
        dockHeight = DialogUnits(bar->font()).ToPixelsY(CAppBarDlg::kDockHeightUnits);
    }

    static void Activate(QWidget& window) {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QRect Full() const { return QRect(0, 0, kScreen.width(), dockHeight); }
    QRect Strip() const { return QRect(0, 0, kScreen.width(), 2); }
    CIconButton* Button(int id) const { return static_cast<CIconButton*>(bar->Control(id)); }
    CNumEdit* Speed() const { return static_cast<CNumEdit*>(bar->Control(CAppBarDlg::IDC_SPEED)); }
    bool Hiding() const { return bar->AppBar()->GetOptions().hiding; }
    // Auto-hide on and the bar slid into view, the state after the main window's own switch.
    void ShownAutoHide() {
        ASSERT_TRUE(bar->SetAutoHide(true));
        bar->Unhide();
        ASSERT_EQ(bar->geometry(), Full());
        target.sent.clear();
    }
    // The main window's answer to a new speed: it keeps it and shows it.
    void ActLikeMainWindow() {
        target.onCommand = [this](int code, int value) {
            if (code == ABC_SPEED && value >= 0) bar->SetSpeedText(value);
        };
    }

    test::TestPlatform tp;
    ScreenAppBarShell shell{kScreen};
    test::RecordingTarget target;
    QWidget other;
    std::unique_ptr<CAppBarDlg> bar;
    int dockHeight = 0;
};

TEST_F(AppBarDlgTest, DocksAcrossTheTopAndKeepsANewHeight) {
    EXPECT_GT(dockHeight, 2);
    EXPECT_EQ(bar->geometry(), Full());
    EXPECT_EQ(shell.ReservedRect(*bar), Full());
    EXPECT_EQ(bar->DockedHeight(), dockHeight);
    EXPECT_TRUE(bar->isVisible());

    // Status and progress reach to 10 pixels from the right end, 10 apart.
    const QRect progress = bar->Control(CAppBarDlg::IDC_PROGRESS)->geometry();
    const QRect status = bar->Control(CAppBarDlg::IDC_STATUS)->geometry();
    EXPECT_EQ(progress.x() + progress.width(), kScreen.width() - 10);
    EXPECT_EQ(status.x() + status.width(), progress.x() - 10);
    EXPECT_EQ(progress.y(), 3);
    EXPECT_EQ(progress.height(), 16);

    // A docked bar that is made taller keeps that height, also when it docks again later.
    bar->resize(kScreen.width(), dockHeight + 6);
    const QRect taller(0, 0, kScreen.width(), dockHeight + 6);
    EXPECT_EQ(bar->geometry(), taller);
    EXPECT_EQ(shell.ReservedRect(*bar), taller);
    ASSERT_TRUE(bar->SetAutoHide(true));
    ASSERT_FALSE(bar->SetAutoHide(false));
    EXPECT_EQ(bar->geometry(), taller);
}

TEST_F(AppBarDlgTest, AutoHideSlidesToTheStripAndBackWhenThePointerTouchesIt) {
    ASSERT_TRUE(bar->SetAutoHide(true));
    EXPECT_EQ(target.sent, (Sends{{ABC_AUTOHIDE_CHANGED, 1}}));
    EXPECT_EQ(bar->geometry(), Strip()) << "switching on cuts the bar to its strip at once";
    EXPECT_TRUE(shell.ReservedRect(*bar).isEmpty());
    EXPECT_EQ(bar->DockedRect(), Full());

    bar->Unhide();
    EXPECT_EQ(bar->geometry(), Full());
    EXPECT_TRUE(bar->AppBar()->IsTimerActive(CAppBar::TIMER_HIDE_CHECK));

    // The pointer over the bar keeps it, wherever the focus is.
    QCursor::setPos(200, 5);
    bar->OnTimer(CAppBar::TIMER_HIDE_CHECK);
    EXPECT_EQ(bar->geometry(), Full());
    EXPECT_FALSE(Hiding());

    // Away from it, with another window in front, it slides back to the strip.
    QCursor::setPos(kAway);
    bar->OnTimer(CAppBar::TIMER_HIDE_CHECK);
    EXPECT_EQ(bar->geometry(), Strip());
    EXPECT_TRUE(Hiding());
    EXPECT_FALSE(bar->AppBar()->IsTimerActive(CAppBar::TIMER_HIDE_CHECK));

    // A show check with the pointer elsewhere changes nothing.
    bar->OnTimer(CAppBar::TIMER_SHOW_CHECK);
    EXPECT_EQ(bar->geometry(), Strip());

    // Touching the strip arms the show check; it brings the bar back exactly.
    QCursor::setPos(300, 1);
    ASSERT_TRUE(test::WaitUntil([&] { return bar->AppBar()->IsTimerActive(CAppBar::TIMER_SHOW_CHECK); }));
    EXPECT_GT(target.pointerShown, 0) << "the main window shows its pointer again";
    bar->OnTimer(CAppBar::TIMER_SHOW_CHECK);
    EXPECT_EQ(bar->geometry(), Full());
    EXPECT_FALSE(Hiding());
    EXPECT_TRUE(bar->AppBar()->IsTimerActive(CAppBar::TIMER_HIDE_CHECK));
}

TEST_F(AppBarDlgTest, AutoHideSwitchedOnWhileAnotherWindowIsActiveComesBackOnTheStrip) {
    // A bar that never had the focus gets no deactivation to mark it hidden (a dock under a window
    // manager): switching on must still leave a strip that the pointer brings back.
    ASSERT_FALSE(bar->isActiveWindow());
    ASSERT_TRUE(bar->SetAutoHide(true));
    EXPECT_EQ(bar->geometry(), Strip());
    EXPECT_TRUE(Hiding());
    bar->OnPointerMove();
    ASSERT_TRUE(bar->AppBar()->IsTimerActive(CAppBar::TIMER_SHOW_CHECK));
    QCursor::setPos(300, 1);
    bar->OnTimer(CAppBar::TIMER_SHOW_CHECK);
    EXPECT_EQ(bar->geometry(), Full());
}

TEST_F(AppBarDlgTest, AutoHideOnAnEdgeThatHasOneStaysDockedAndSaysSo) {
    shell.SetForeignAutoHideBar(AppBarShell::ABE_TOP, true);
    EXPECT_FALSE(bar->SetAutoHide(true));
    EXPECT_FALSE(bar->GetAutoHide());
    EXPECT_EQ(target.sent, (Sends{{ABC_AUTOHIDE_CHANGED, 0}}));
    EXPECT_EQ(bar->geometry(), Full());
    EXPECT_EQ(shell.ReservedRect(*bar), Full());
}

TEST_F(AppBarDlgTest, InAutoHideTheCommandButtonsHideTheBarAgain) {
    const struct {
        int id;
        Sends sent;
        bool hides;
    } cases[] = {
        {CAppBarDlg::IDC_EXIT, {{ABC_EXIT, 0}}, true},         {CAppBarDlg::IDC_LOAD, {{ABC_LOAD, 0}}, true},
        {CAppBarDlg::IDC_RUN, {{ABC_RUN, 0}}, true},           {CAppBarDlg::IDC_STOP, {{ABC_STOP, 0}}, true},
        {CAppBarDlg::IDC_PREVIOUS, {{ABC_PREVIOUS, 0}}, true}, {CAppBarDlg::IDC_NEXT, {{ABC_NEXT, 0}}, true},
        {CAppBarDlg::IDC_OPTIONS, {{ABC_OPTIONS, 0}}, true},   {CAppBarDlg::IDC_ROTATE, {{ABC_ROTATE, 0}}, false},
        {CAppBarDlg::IDC_FIND, {{ABC_FIND, 0}}, false},        {CAppBarDlg::IDC_ZOOM, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ShownAutoHide();
        const int focusBefore = target.focusTaken;
        Button(c.id)->click();
        EXPECT_EQ(target.sent, c.sent);
        EXPECT_EQ(Hiding(), c.hides);
        EXPECT_EQ(bar->geometry(), c.hides ? Strip() : Full());
        EXPECT_EQ(target.focusTaken > focusBefore, c.hides) << "only the commands give the focus back";
    }
    // The auto-hide button switches it off and docks the bar.
    ShownAutoHide();
    Button(CAppBarDlg::IDC_AUTOHIDE)->click();
    EXPECT_EQ(target.sent, (Sends{{ABC_AUTOHIDE_CHANGED, 0}}));
    EXPECT_FALSE(bar->GetAutoHide());
    EXPECT_EQ(bar->geometry(), Full());
}

TEST_F(AppBarDlgTest, ATargetThatClosesTheToolbarInsideACommandIsSafe) {
    target.onCommand = [this](int code, int) {
        if (code == ABC_EXIT || code == ABC_SPEED) bar.reset();
    };
    Button(CAppBarDlg::IDC_EXIT)->click();
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(target.sent, (Sends{{ABC_EXIT, 0}}));
}

TEST_F(AppBarDlgTest, SpeedFieldArrowsAndKeys) {
    ActLikeMainWindow();
    bar->SetSpeedText(1);
    EXPECT_EQ(Speed()->text(), "1");
    EXPECT_EQ(target.sent, (Sends{{ABC_SPEED, 1}})) << "the field's change from 3";
    target.sent.clear();

    // Writing the same speed back raises nothing; below 1 shows as 1.
    bar->SetSpeedText(1);
    bar->SetSpeedText(0);
    bar->SetSpeedText(-5);
    EXPECT_EQ(Speed()->text(), "1");
    EXPECT_TRUE(target.sent.empty());

    // Up at 1: the field's change and the key each send 2.
    QTest::keyClick(Speed(), Qt::Key_Up);
    EXPECT_EQ(target.sent, (Sends{{ABC_SPEED, 2}, {ABC_SPEED, 2}}));
    EXPECT_EQ(Speed()->text(), "2");
    target.sent.clear();

    // An arrow click sends once per change.
    bar->Control(CAppBarDlg::IDC_SPEED_SPIN)->findChild<QToolButton*>("up")->click();
    EXPECT_EQ(target.sent, (Sends{{ABC_SPEED, 3}}));
    bar->SetSpeedText(1);
    target.sent.clear();

    // Down at 1: only the key sends 0; the main window's answer shows 1 again, which the field
    // passes on.
    QTest::keyClick(Speed(), Qt::Key_Down);
    EXPECT_EQ(target.sent, (Sends{{ABC_SPEED, 0}, {ABC_SPEED, 1}}));
    EXPECT_EQ(Speed()->text(), "1");
}

TEST_F(AppBarDlgTest, KeyMap) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool running;
        Sends sent;
    } cases[] = {
        {Qt::Key_Backspace, {}, false, {{ABC_PREVIOUS, 0}}},
        {Qt::Key_Left, {}, false, {{ABC_PREVIOUS, 0}}},
        {Qt::Key_4, Qt::KeypadModifier, false, {{ABC_PREVIOUS, 0}}},
        {Qt::Key_4, {}, false, {}},  // the digit row is not the numeric pad
        {Qt::Key_Right, {}, false, {{ABC_NEXT, 0}}},
        {Qt::Key_6, Qt::KeypadModifier, false, {{ABC_NEXT, 0}}},
        {Qt::Key_Space, {}, false, {{ABC_NEXT, 0}}},
        {Qt::Key_Space, Qt::ShiftModifier, false, {{ABC_PREVIOUS, 0}}},
        {Qt::Key_Return, {}, false, {{ABC_RUN, 0}}},
        {Qt::Key_Return, {}, true, {{ABC_STOP, 0}}},
        {Qt::Key_PageUp, {}, false, {{ABC_ROTATE, 0}}},
        {Qt::Key_PageDown, {}, false, {{ABC_ROTATE, 0}}},
        {Qt::Key_R, {}, false, {{ABC_ROTATE, 0}}},
        {Qt::Key_Slash, Qt::KeypadModifier, false, {{ABC_ROTATE, 0}}},
        {Qt::Key_F, {}, false, {{ABC_FIND, 0}}},
        {Qt::Key_F3, {}, false, {{ABC_FIND, 0}}},
        {Qt::Key_L, Qt::ControlModifier, false, {{ABC_LOAD, 0}}},  // Ctrl does not matter
        {Qt::Key_O, {}, false, {{ABC_OPTIONS, 0}}},
        {Qt::Key_T, {}, false, {{ABC_TOGGLE_AUTOHIDE, 0}}},
        {Qt::Key_F4, {}, false, {{ABC_TOGGLE_AUTOHIDE, 0}}},
        {Qt::Key_F4, Qt::AltModifier, false, {}},                   // Alt+F4 is the window manager's
        {Qt::Key_Up, {}, false, {{ABC_SPEED, 4}, {ABC_SPEED, 4}}},  // from the field's 3
        {Qt::Key_Plus, Qt::KeypadModifier, false, {{ABC_SPEED, 4}, {ABC_SPEED, 4}}},
        {Qt::Key_Minus, Qt::KeypadModifier, false, {{ABC_SPEED, 2}, {ABC_SPEED, 2}}},
        {Qt::Key_Z, {}, false, {}},
    };
    ActLikeMainWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString());
        bar->SetSpeedText(3);
        bar->SetRunState(c.running);
        target.sent.clear();
        QTest::keyClick(Button(CAppBarDlg::IDC_ROTATE), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(target.sent, c.sent);
    }
}

TEST_F(AppBarDlgTest, EscapeTwiceStopsAndHidesTheViewThenBringsItBack) {
    QTest::keyClick(Button(CAppBarDlg::IDC_ROTATE), Qt::Key_Escape);
    EXPECT_EQ(target.sent, (Sends{{ABC_STOP, 0}, {ABC_VIEW_OFF, 0}}));
    EXPECT_TRUE(bar->viewOff);
    target.sent.clear();
    QTest::keyClick(Button(CAppBarDlg::IDC_ROTATE), Qt::Key_Escape);
    EXPECT_EQ(target.sent, (Sends{{ABC_VIEW_ON, 0}}));
    EXPECT_FALSE(bar->viewOff);
    // The view button does the same.
    Button(CAppBarDlg::IDC_VIEW)->click();
    EXPECT_TRUE(bar->viewOff);
}

TEST_F(AppBarDlgTest, WheelStepsAndF1AsksForTheAboutBox) {
    const QPoint centre(50, 5);
    QWheelEvent down(centre, bar->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QWheelEvent up(centre, bar->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar.get(), &down);
    QCoreApplication::sendEvent(bar.get(), &up);
    EXPECT_EQ(target.sent, (Sends{{ABC_NEXT, 0}, {ABC_PREVIOUS, 0}}));

    // F1 asks the window for the about box (its dispatcher runs it).
    QTest::keyClick(Button(CAppBarDlg::IDC_ROTATE), Qt::Key_F1);
    EXPECT_EQ(target.aboutKeys, 1);
    EXPECT_EQ(target.sent.size(), 2u);
}

TEST_F(AppBarDlgTest, StatusTextAppendAndRestore) {
    auto* status = static_cast<QLabel*>(bar->Control(CAppBarDlg::IDC_STATUS));
    bar->SetStatusText("3 of 9      Name:  a.jpg");
    bar->SetStatusText("  - Loading...", true);
    bar->SetStatusText("!", true);
    EXPECT_EQ(status->text(), "3 of 9      Name:  a.jpg  - Loading...!");
    EXPECT_EQ(bar->savedStatusText, "3 of 9      Name:  a.jpg");
    bar->RestoreStatusText();
    EXPECT_EQ(status->text(), "3 of 9      Name:  a.jpg");
}

TEST_F(AppBarDlgTest, ProgressFillsStepByStepAndStartsOver) {
    auto* progress = static_cast<QProgressBar*>(bar->Control(CAppBarDlg::IDC_PROGRESS));
    bar->SetProgressRange(3);
    for (int expected : {1, 2, 3, 0, 1}) {
        bar->StepProgress();
        EXPECT_EQ(progress->value(), expected);
    }
    EXPECT_EQ(progress->maximum(), 3);
    // An interval of 0 shows an empty bar, not a busy one.
    bar->SetProgressRange(0);
    bar->StepProgress();
    EXPECT_GT(progress->maximum(), 0);
    EXPECT_EQ(progress->value(), 0);
}

TEST_F(AppBarDlgTest, ZoomModeSetsTheZoomCursorOnBothWindows) {
    Button(CAppBarDlg::IDC_ZOOM)->click();
    EXPECT_TRUE(bar->zoomMode);
    ASSERT_TRUE(target.cursor.has_value());
    EXPECT_EQ(target.cursor->shape(), Qt::BitmapCursor);
    EXPECT_EQ(target.cursor->hotSpot(), QPoint(12, 12));
    EXPECT_FALSE(target.cursor->pixmap().toImage().pixelColor(12, 12).alpha() == 0 &&
                 target.cursor->pixmap().toImage().pixelColor(4, 4).alpha() == 0 &&
                 target.cursor->pixmap().toImage().pixelColor(20, 20).alpha() == 0)
        << "the cursor picture is drawn";
    EXPECT_EQ(bar->cursor().shape(), Qt::BitmapCursor);

    Button(CAppBarDlg::IDC_ZOOM)->click();
    EXPECT_FALSE(bar->zoomMode);
    EXPECT_EQ(target.cursor->shape(), Qt::ArrowCursor);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AppBarDlgTest, ClosingGivesTheStripAndTheAutoHideEdgeBack) {
    ASSERT_TRUE(bar->SetAutoHide(true));
    const QWidget* gone = bar.get();
    bar.reset();
    EXPECT_FALSE(shell.IsRegistered(*gone));
    QWidget next;
    EXPECT_EQ(shell.GetAutoHideBar(next, AppBarShell::ABE_TOP), AppBarShell::WindowOwner::None);
}

}  // namespace
}  // namespace vantrel
