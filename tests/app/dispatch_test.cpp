// Every road of a command (keys, menu, wheel, toolbar) reaches the one dispatcher and runs the
// command its table row names.
#include "app/command_dispatcher.h"
#include "app/context_menu.h"
#include "app/key_map.h"
#include "app/vantrel_dlg.h"
#include "widgets/about_dlg.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QAction>
#include <QDialog>
#include <QKeySequence>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace vantrel {
namespace {

// Starting at 2 of 0 to 4 gives Next, Previous, First and Last four different targets, 3, 1, 0 and
// 4, none of which is the start. A command that did nothing or ran as another of the four would be
// noticed.
constexpr int Pictures = 5;
constexpr int StartPosition = 2;
// At 2, zooming in, zooming out and resetting end at 3, 1 and 0, so the three cannot be confused.
constexpr int StartZoom = 2;
constexpr int StartInterval = 5;

// A started main window showing the middle one of five pictures, zoomed in twice, the show
// running. Every dialog is recorded by its class and cancelled; every question is answered No.
struct Commanded {
    Commanded() {
        QStandardPaths::setTestModeEnabled(true);  // the wallpaper file goes to a test folder
        // Written before the window is built and started, as a start-up setting changed later
        // would come too late.
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        window = std::make_unique<CVantrelDlg>(services.platform, QStringList{});
        window->OnInitDialog();
        // With the question switched on, Quit and Exit leave a recorded text and an open window
        // behind, and their checks look for both.
        window->settings.ExitQuestion = 1;
        window->settings.SlideSecInterva = StartInterval;
        for (int i = 0; i < Pictures; ++i) {
            auto item = std::make_unique<CPictureItem>();
            item->path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            item->name = QStringLiteral("p%1.png").arg(i);
            test::WritePicture(item->path, 40, 30);
            item->order = i;
            // Ownership passes to the list and item is empty afterwards, so the fields are all
            // filled in before this line.
            window->slideShow.Pictures().Append(std::move(item));
        }
        window->slideShow.SetCurrent(StartPosition);
        Shown().zoom = StartZoom;
        window->slideShow.StartShow();
        // The handlers hold this pointer, so a Commanded has to stay where it was constructed.
        services.prompts.dialogHandlers.push_back([this](QDialog& dialog) {
            // The meta-object gives the name with its namespace, as in vantrel::CAboutDlg, so the
            // table of checks has to spell it that way.
            dialogs << QString::fromLatin1(dialog.metaObject()->className());
            return static_cast<int>(QDialog::Rejected);
        });
        services.prompts.printerHandlers.push_back([this](QPrinter&) {
            ++printersAsked;
            return false;
        });
    }
    CVantrelDlg& W() { return *window; }
    // Refers to the picture that was on show when the command came, even if the command has since
    // moved to another.
    CPictureItem& Shown() { return window->slideShow.Pictures().At(StartPosition); }
    bool Asked(const char* text) const { return services.prompts.texts().contains(QString::fromLatin1(text)); }
    // Looks at the latest request only; the test for an empty list must come first, because back()
    // needs an element.
    bool FileAsked(const char* title) const {
        return !services.prompts.fileRequests.empty() &&
               services.prompts.fileRequests.back().title == QString::fromLatin1(title);
    }
    bool Running() { return !window->slideShow.IsShowStopped(); }

    // Members are destroyed from the last to the first, so the window goes before the services it
    // was built on, and the folder with the pictures goes last.
    QTemporaryDir dir;
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
    QStringList dialogs;
    int printersAsked = 0;
};

// What each command leaves behind, seen from outside the window.
struct Check {
    Command command;
    // Receives the argument of the table row that was run, so one check can serve rows that differ
    // only in their argument. SpeedStep is the one that reads it.
    std::function<bool(Commanded&, int argument)> ran;
};

const std::vector<Check>& Checks() {
    using C = Command;
    const auto position = [](int expected) {
        // The value is captured by copy because the inner function lives on in the static table
        // after this call has returned.
        return [expected](Commanded& c, int) { return c.W().slideShow.Current() == expected; };
    };
    const auto dialog = [](const char* className) {
        // Compares with a list of one, so a second dialog fails the check just as a wrong one
        // does.
        return [className](Commanded& c, int) { return c.dialogs == QStringList{QString::fromLatin1(className)}; };
    };
    // Built once and shared by the tests, so an entry may keep no state of its own and must read
    // everything from the Commanded it is given. Rotation counts quarter turns from 0: one turn
    // gives 1 and one turn back wraps round to 3.
    static const std::vector<Check> checks{
        {C::Quit, [](Commanded& c, int) { return c.Asked("Do you realy want to quit?") && !c.W().IsEnded(); }},
        {C::Exit, [](Commanded& c, int) { return c.Asked("Do you realy want to exit?") && !c.W().IsEnded(); }},
        {C::RunOrStop, [](Commanded& c, int) { return !c.Running(); }},
        {C::Next, position(StartPosition + 1)},
        {C::Previous, position(StartPosition - 1)},
        {C::First, position(0)},
        {C::Last, position(Pictures - 1)},
        {C::SpeedStep,
         [](Commanded& c, int argument) {
             // Refusing 0 keeps a row without a step from passing, since 5 + 0 would match an
             // interval that nobody changed. A step of 1 must give 6.
             return argument != 0 && c.W().settings.SlideSecInterva == StartInterval + argument;
         }},
        {C::ViewToggle, [](Commanded& c, int) { return c.W().toolbar->viewOff && !c.W().isVisible(); }},
        {C::Rotate, [](Commanded& c, int) { return c.Shown().rotation == 1 && c.Running(); }},
        {C::RotateBack, [](Commanded& c, int) { return c.Shown().rotation == 3; }},
        {C::RotateWithShowStopped, [](Commanded& c, int) { return c.Shown().rotation == 1 && c.Running(); }},
        {C::ZoomIn, [](Commanded& c, int) { return c.Shown().zoom == StartZoom + 1; }},
        {C::ZoomOut, [](Commanded& c, int) { return c.Shown().zoom == StartZoom - 1; }},
        {C::ZoomReset, [](Commanded& c, int) { return c.Shown().zoom == 0; }},
        {C::NaturalSize, [](Commanded& c, int) { return c.W().pictureView.NaturalSize(); }},
        {C::PictureText, dialog("vantrel::CPictureTextDlg")},
        {C::Options, dialog("vantrel::COptionsDlg")},
        {C::About, dialog("vantrel::CAboutDlg")},
        {C::Load, dialog("QFileDialog")},
        {C::Find, dialog("vantrel::CFileFindDlg")},
        {C::SaveShow, [](Commanded& c, int) { return c.FileAsked("Save VTL -Slide Show file"); }},
        {C::LoadShow, [](Commanded& c, int) { return c.FileAsked("Open VTL -Slide Show file"); }},
        {C::SaveAsBitmap,
         [](Commanded& c, int) {
             // The suggested name is derived from the picture on show: p2.png at position 2
             // becomes p2.bmp.
             return c.services.prompts.fileRequests.size() == 1 &&
                    c.services.prompts.fileRequests.front().fileName.endsWith("p2.bmp");
         }},
        {C::ToggleAutoHide, [](Commanded& c, int) { return c.W().settings.AutoHide == 1; }},
        {C::Wallpaper, [](Commanded& c, int) { return c.services.desktop.wallpapers.size() == 1 && c.Running(); }},
        {C::ClearShow, [](Commanded& c, int) { return c.W().slideShow.Pictures().IsEmpty(); }},
        {C::Website,
         [](Commanded& c, int) {
             // Equality with a list of one also demands that the address was opened only once.
             return c.services.desktop.opened == std::vector<QUrl>{QUrl(QStringLiteral(VANTREL_PRODUCT_URL))};
         }},
        {C::Print, [](Commanded& c, int) { return c.printersAsked == 1; }},
    };
    return checks;
}

// Returns a pointer into the static table, which stays valid for the rest of the run, or null for
// a command without a check. The table tests turn null into a failure, so a new key or menu row
// needs an entry in Checks as well.
const Check* CheckOf(Command command) {
    for (const Check& check : Checks())
        if (check.command == command) return &check;
    return nullptr;
}

TEST(Dispatch, EveryKeyOfTheKeyTableRunsTheCommandItsRowNames) {
    for (const KeyRow& row : KeyRows()) {
        // Begins with no modifiers, so a row not restricted to the keypad is pressed without the
        // keypad flag, and a row that names neither Shift nor Alt is pressed with neither.
        Qt::KeyboardModifiers modifiers;
        if (row.pad == Pad::Only) modifiers |= Qt::KeypadModifier;
        if (row.held == Held::Shift) modifiers |= Qt::ShiftModifier;
        if (row.held == Held::Alt) modifiers |= Qt::AltModifier;
        SCOPED_TRACE(QKeySequence(QKeyCombination(modifiers, Qt::Key(row.key))).toString().toStdString() +
                     (row.pad == Pad::Only ? " on the keypad" : ""));
        const Check* check = CheckOf(row.call.command);
        ASSERT_NE(check, nullptr) << "no check for command " << static_cast<int>(row.call.command);
        // Built anew for each row, because the checks compare against the starting state and the
        // command before has changed it.
        Commanded c;
        QTest::keyClick(c.window.get(), Qt::Key(row.key), modifiers);
        EXPECT_TRUE(check->ran(c, row.call.argument)) << "command " << static_cast<int>(row.call.command);
    }
}

TEST(Dispatch, EveryEntryOfTheContextMenuRunsTheCommandItsRowNames) {
    for (const ContextMenuEntry& entry : ContextMenuEntries()) {
        SCOPED_TRACE(entry.text);
        const Check* check = CheckOf(entry.call.command);
        ASSERT_NE(check, nullptr) << "no check for command " << static_cast<int>(entry.call.command);
        Commanded c;
        // Placed at the front so that it answers before any handler already queued. It picks the
        // action by the id stored in its data; if none matches, null chooses nothing and the check
        // below fails.
        c.services.prompts.menuHandlers.push_front([&](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == entry.id) return action;
            return nullptr;
        });
        c.W().ShowContextMenu(QPoint(5, 5));
        // Shows that the menu really opened, and only once, before the effect of the choice is
        // judged.
        ASSERT_EQ(c.services.prompts.menusShown.size(), 1u);
        EXPECT_TRUE(check->ran(c, entry.call.argument)) << "command " << static_cast<int>(entry.call.command);
    }
}

// The window and the toolbar add the wheel's notches alike: the same events make the same steps.
TEST(Dispatch, TheWindowAndTheToolbarWheelStepAlikeForTheSameNotches) {
    // The rows build on each other, starting from position 2, so their order matters. Three turns
    // of -40 add up to -120 and move from 3 to 4 on the third; 60 and 60 make 120 and move back to
    // 3. Nothing is left over from the -240, or the first -40 after it would already step.
    const struct {
        QPoint delta;
        int position;  // after the event
    } turns[] = {
        {{0, -120}, 3},                                 // a notch towards the user: forward
        {{0, 120}, 2},                                  // away: back
        {{0, -240}, 3},                                 // two notches in one event step once
        {{0, -40}, 3},  {{0, -40}, 3}, {{0, -40}, 4},   // fine steps add up to a notch
        {{0, 60}, 4},   {{0, -60}, 4},                  // and cancel out
        {{0, 60}, 4},   {{0, 60}, 3},  {{-120, 0}, 3},  // sideways: no step
        {{0, 0}, 4},                                    // a turn of nothing counts as towards the user
    };
    for (const bool overToolbar : {false, true}) {
        SCOPED_TRACE(overToolbar ? "toolbar" : "window");
        // A new window for each target, so that no position or partial notch is carried over from
        // the other one.
        Commanded c;
        QWidget* target = overToolbar ? static_cast<QWidget*>(c.W().toolbar.get()) : c.window.get();
        ASSERT_NE(target, nullptr);
        std::vector<int> positions, expected;
        for (const auto& turn : turns) {
            QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), turn.delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &event);
            // Collected first and compared after the loop, so a failure prints the whole course of
            // positions.
            positions.push_back(c.W().slideShow.Current());
            expected.push_back(turn.position);
        }
        EXPECT_EQ(positions, expected);
    }
}

// F1 on the toolbar goes through the dispatcher too: the about box is owned by the toolbar, so
// that a window manager stacks it above the bar, and F1 on the window has the window own it.
TEST(Dispatch, F1OnTheToolbarAndOnTheWindowShowTheAboutBoxAboveEach) {
    Commanded c;
    std::vector<QWidget*> owners;
    const auto record = [&](QDialog& dialog) {
        // Only about boxes are noted, so another dialog would leave the list of owners too short
        // or out of step.
        if (qobject_cast<CAboutDlg*>(&dialog)) owners.push_back(dialog.parentWidget());
        return static_cast<int>(QDialog::Rejected);
    };
    // Replaces the recording handler of the fixture with one entry for each of the two key presses
    // below.
    c.services.prompts.dialogHandlers = {record, record};
    ASSERT_NE(c.W().toolbar, nullptr);
    QTest::keyClick(c.W().toolbar.get(), Qt::Key_F1);
    QTest::keyClick(c.window.get(), Qt::Key_F1);
    EXPECT_EQ(owners, (std::vector<QWidget*>{c.W().toolbar.get(), c.window.get()}));
}

// A command that dispatches events midway (a step pumps them) keeps a hand-off from another
// launch waiting until it is over, whichever road it came by.
TEST(Dispatch, AHandOffDuringACommandWaitsForItsEnd) {
    // Each of these keys moves away from the middle picture, so a real step takes place and has
    // the chance to dispatch events.
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
        SCOPED_TRACE(key);
        Commanded c;
        const QString show = c.dir.filePath("other.vtl");
        // The show file holds a single record, so the count tells whether the hand-off has run: 5
        // while it waits, 1 once the show is loaded.
        ASSERT_TRUE(test::WriteBytes(show, (c.dir.filePath("p0.png") + "@0@0@0@0@0@0@0@0@other@7@\n").toLocal8Bit()));
        std::optional<int> countAfterHandOff;
        // A zero timer fires at the first dispatch of events, which puts the hand-off in the
        // middle of the command. The count is read directly after sending, before the command can
        // end.
        QTimer::singleShot(0, c.window.get(), [&] {
            c.services.instance.SendHandOff(show);
            countAfterHandOff = c.W().slideShow.Pictures().Count();
        });
        QTest::keyClick(c.window.get(), key);
        // An unset value means the timer did not fire during the key press; the wait would then
        // not have been tried at all.
        ASSERT_TRUE(countAfterHandOff.has_value()) << "the step dispatched no events";
        EXPECT_EQ(*countAfterHandOff, Pictures) << "the hand-off waited";
        EXPECT_TRUE(test::WaitUntil([&] { return c.W().slideShow.Pictures().Count() == 1; })) << "then it ran";
    }
}

// A fake window for the dispatcher's own rules.
class RecordingTarget final : public CommandTarget {
public:
    // Returning true means the command has been taken over and must not be run now; false leaves
    // it to the dispatcher. The kept commands are run by the test itself.
    bool DeferDuringLoad(std::function<void()> command) override {
        if (!loading) return false;
        waiting.push_back(std::move(command));
        return true;
    }
    // While stale is unset it differs from every command, so all of them still apply.
    bool StillApplies(Command command) override { return command != stale; }
    void EnterBusy() override { ++busy; }
    void LeaveBusy() override { --busy; }
    CommandResult RunCommand(Command command, int argument) override {
        // Recorded before the exception is thrown, so a failing command counts as run too.
        ran.push_back({command, argument});
        // Samples the counter in the middle of the command; afterwards it is back at 0 and would
        // show nothing.
        busyWhileRunning = busy;
        if (fails) throw std::runtime_error("fails");
        return result;
    }
    void ApplyRepaint(const Repaint& repaint) override { repaints.push_back(repaint); }
    void ReportUnexpectedError() override { ++errors; }

    bool loading = false;
    bool fails = false;
    std::optional<Command> stale;
    CommandResult result;
    std::vector<std::function<void()>> waiting;
    std::vector<CommandCall> ran;
    std::vector<Repaint> repaints;
    int busy = 0;
    int busyWhileRunning = 0;
    int errors = 0;
};

TEST(Dispatcher, RunsRepaintsOnceWaitsForALoadAndReportsAFailure) {
    RecordingTarget target;
    CCommandDispatcher dispatcher(target);
    QRegion band(0, 10, 100, 20);
    target.result = {0, Repaint::Only(band)};
    EXPECT_EQ(dispatcher.Dispatch(Command::ZoomIn, 4), 0);
    ASSERT_EQ(target.ran, (std::vector<CommandCall>{{Command::ZoomIn, 4}}));
    // Exactly one EnterBusy came before the command, and the line below shows that it was matched
    // by a LeaveBusy.
    EXPECT_EQ(target.busyWhileRunning, 1);
    EXPECT_EQ(target.busy, 0);
    ASSERT_EQ(target.repaints.size(), 1u);
    EXPECT_EQ(target.repaints[0].kind, Repaint::Kind::Region);
    EXPECT_EQ(target.repaints[0].region, band);

    // During a load a command waits and runs afterwards, unless it no longer applies; the toolbar's
    // auto-hide report runs at once.
    target.ran.clear();
    target.repaints.clear();
    target.result = {1, Repaint::Whole()};
    target.loading = true;
    target.stale = Command::ViewOn;
    // Next has not run yet, so this 1 cannot come from target.result: a command that is put off
    // reports 1 by itself. For AutoHideChanged, which does run, it is the 1 of the result.
    EXPECT_EQ(dispatcher.Dispatch(Command::Next), 1);
    EXPECT_EQ(dispatcher.Dispatch(Command::ViewOn), 1);
    EXPECT_EQ(dispatcher.Dispatch(Command::AutoHideChanged, 1), 1);
    EXPECT_EQ(target.ran, (std::vector<CommandCall>{{Command::AutoHideChanged, 1}}));
    // Cleared before the waiting commands run: one that was put off again would be added to the
    // very list being walked.
    target.loading = false;
    for (const auto& command : target.waiting) command();
    // ViewOn is missing because StillApplies refused it, and Next runs with the default argument
    // 0.
    EXPECT_EQ(target.ran, (std::vector<CommandCall>{{Command::AutoHideChanged, 1}, {Command::Next, 0}}));
    // One repaint each for AutoHideChanged and Next; the command that was dropped asks for none.
    EXPECT_EQ(target.repaints.size(), 2u);

    // An exception in the action is reported once; the result is 0, nothing is repainted and the
    // window is free again.
    target.repaints.clear();
    target.fails = true;
    // target.result still holds 1 and a whole repaint, so both the 0 and the missing repaint are
    // due to the exception.
    EXPECT_EQ(dispatcher.Dispatch(Command::Options), 0);
    EXPECT_EQ(target.errors, 1);
    EXPECT_TRUE(target.repaints.empty());
    // The busy state has to be left on the way out of an exception as well, or the counter would
    // stay at 1.
    EXPECT_EQ(target.busy, 0);
}

}  // namespace
}  // namespace vantrel
