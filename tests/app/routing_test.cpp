/*
 * Drives the real main window through its inputs (keys, wheel, menu entries, toolbar callbacks,
 * drops, timer ticks) and checks the resulting commands and state, after first checking the key
 * table on its own. Most tests build a Routed window on a test platform whose prompts, profile,
 * desktop, idle inhibitor and sound player record calls instead of acting on the machine. A
 * scripted answer has to be queued before the input that opens the menu, dialog or message box,
 * because the prompt is answered within that call. The tests then compare the slide show,
 * settings, toolbar text and records with what the input should have caused.
 */
#include "app/context_menu.h"
#include "app/key_map.h"
#include "app/vantrel_dlg.h"
#include "find/file_find_dlg.h"
#include "options/options_dlg.h"
#include "options/picture_text_dlg.h"
#include "toolbar/app_bar_codes.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "display/decoders/orientation.h"
#include "support/oriented_pictures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <functional>

namespace vantrel {
namespace {

// A started main window with three pictures in its list and no folder question.
struct Routed {
    // The profile entry is written before the window is built and initialised, so it is in place
    // whenever the settings are read. Otherwise the folder question could open during OnInitDialog
    // with no answer queued.
    Routed() {
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        window = std::make_unique<CVantrelDlg>(services.platform, QStringList{});
        window->OnInitDialog();
        // Puts the pictures straight into the list instead of loading the folder, so no picture is
        // current yet and fields such as sizeText are not filled in here. The order value keeps
        // the original position, which lets a test recognise a picture after sorting.
        for (int i = 0; i < 3; ++i) {
            auto item = std::make_unique<CPictureItem>();
            item->path = dir.filePath(QStringLiteral("p%1.png").arg(i));
            item->name = QStringLiteral("p%1.png").arg(i);
            test::WritePicture(item->path, 40, 30);
            item->order = i;
            window->slideShow.Pictures().Append(std::move(item));
        }
    }
    // Sends the press and release directly to the main window, whichever window has the keyboard.
    // A test of real keyboard focus has to send its keys to a QWindow instead.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, modifiers);
    }
    // Members are destroyed in reverse order, so the window goes first, then the platform it was
    // given, then the folder holding its pictures. Keep the window last.
    QTemporaryDir dir;
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
};

// Calls LookupKey directly, without a window, so a failure here points at the table and not at the
// handling of the command.
TEST(KeyMap, MapsTheKeysOfTheMainWindow) {
    struct Row {
        int key;
        Qt::KeyboardModifiers modifiers;
        // An empty value means the combination must stay unmapped, which is different from being
        // mapped to a command with argument 0.
        std::optional<CommandCall> expected;
    };
    const auto call = [](Command c, int argument = 0) { return std::optional<CommandCall>(CommandCall{c, argument}); };
    using C = Command;
    // The rows pin how modifiers count. The keypad flag is part of the match: 4 steps back on the
    // keypad but not on the main row, while 1 works the other way round. Extra modifiers can be
    // tolerated, as with Shift+Ctrl+Space or Alt+Shift+F4, but Alt with R or Space must find
    // nothing.
    const Row rows[] = {
        {Qt::Key_Backspace, Qt::NoModifier, call(C::Previous)},
        {Qt::Key_4, Qt::KeypadModifier, call(C::Previous)},
        {Qt::Key_4, Qt::NoModifier, std::nullopt},  // the main keyboard's digits are not mapped
        {Qt::Key_Return, Qt::NoModifier, call(C::RunOrStop)},
        {Qt::Key_Enter, Qt::KeypadModifier, call(C::RunOrStop)},
        {Qt::Key_Escape, Qt::NoModifier, call(C::ViewToggle)},
        {Qt::Key_Space, Qt::NoModifier, call(C::Next)},
        {Qt::Key_Space, Qt::ShiftModifier | Qt::ControlModifier, call(C::Previous)},
        {Qt::Key_PageDown, Qt::NoModifier, call(C::Rotate)},
        {Qt::Key_Slash, Qt::KeypadModifier, call(C::Rotate)},
        {Qt::Key_8, Qt::KeypadModifier, call(C::SpeedStep, 1)},
        {Qt::Key_3, Qt::KeypadModifier, call(C::SpeedStep, -1)},
        {Qt::Key_Plus, Qt::KeypadModifier, call(C::ZoomIn)},
        {Qt::Key_Minus, Qt::KeypadModifier, call(C::ZoomOut)},
        {Qt::Key_L, Qt::ControlModifier, call(C::Load)},
        {Qt::Key_F3, Qt::ControlModifier, call(C::Find)},
        {Qt::Key_F4, Qt::NoModifier, call(C::ToggleAutoHide)},
        {Qt::Key_F4, Qt::AltModifier, call(C::Exit)},
        {Qt::Key_F4, Qt::AltModifier | Qt::ShiftModifier, call(C::Exit)},
        {Qt::Key_R, Qt::AltModifier, std::nullopt},
        {Qt::Key_Space, Qt::AltModifier, std::nullopt},
        {Qt::Key_F1, Qt::NoModifier, call(C::About)},
        {Qt::Key_Q, Qt::NoModifier, call(C::Quit)},
        {Qt::Key_Home, Qt::NoModifier, call(C::First)},
        {Qt::Key_End, Qt::NoModifier, call(C::Last)},
        {Qt::Key_R, Qt::NoModifier, call(C::Rotate)},
        {Qt::Key_R, Qt::ShiftModifier, call(C::RotateBack)},
        {Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, call(C::RotateBack)},
        {Qt::Key_R, Qt::ShiftModifier | Qt::KeypadModifier, std::nullopt},
        {Qt::Key_1, Qt::NoModifier, call(C::NaturalSize)},
        {Qt::Key_1, Qt::KeypadModifier, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto found = LookupKey(row.key, row.modifiers);
        // Stops the test if just one side is empty, because the checks below read row.expected as
        // soon as something was found.
        ASSERT_EQ(found.has_value(), row.expected.has_value()) << row.key;
        if (found) {
            // The enum values are compared as integers so that a failure prints readable numbers.
            EXPECT_EQ(static_cast<int>(found->command), static_cast<int>(row.expected->command)) << row.key;
            EXPECT_EQ(found->argument, row.expected->argument) << row.key;
        }
    }
}

TEST(Routing, ReturnRunsAndStopsSpaceStepsBothWaysAndTheSpeedKeysChangeTheInterval) {
    Routed r;
    CVantrelDlg& w = *r.window;
    // A started window has its show running, so it is stopped first. Otherwise the first Return
    // would stop the show instead of starting it.
    w.slideShow.StopShow();
    r.Key(Qt::Key_Return);
    EXPECT_FALSE(w.slideShow.IsShowStopped());
    r.Key(Qt::Key_Return);
    EXPECT_TRUE(w.slideShow.IsShowStopped());

    // Nothing has been shown yet, so the first step forward lands on index 0 and not on 1.
    r.Key(Qt::Key_Space);
    EXPECT_EQ(w.slideShow.Current(), 0);
    r.Key(Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(w.slideShow.Current(), 2);  // back from the first wraps to the last

    // Each press adds one second to the starting interval of 3, so three presses give 3 + 3 = 6.
    for (int i = 0; i < 3; ++i) r.Key(Qt::Key_Up);
    EXPECT_EQ(w.settings.SlideSecInterva, 6);
    w.settings.SlideSecInterva = 0;
    r.Key(Qt::Key_Down);  // asks for -1, which is ignored
    EXPECT_EQ(w.settings.SlideSecInterva, 0);
}

TEST(Routing, HomeAndEndGoToTheEndsShiftRTurnsBackAndQAsksToQuit) {
    Routed r;
    CVantrelDlg& w = *r.window;
    w.slideShow.StopShow();
    r.Key(Qt::Key_End);
    EXPECT_EQ(w.slideShow.Current(), 2);
    r.Key(Qt::Key_Home);
    EXPECT_EQ(w.slideShow.Current(), 0);
    // A jump records where it came from: End went to 2, and Home then left 2 as the previous
    // picture. Neither key restarts the stopped show.
    EXPECT_EQ(w.slideShow.Previous(), 2);
    EXPECT_TRUE(w.slideShow.IsShowStopped());

    // The rotation wraps within 0 to 3: one turn back from 0 gives 3, and one turn forward from 3
    // gives 0 again.
    r.Key(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(w.slideShow.Pictures().At(0).rotation, 3);
    r.Key(Qt::Key_R);
    EXPECT_EQ(w.slideShow.Pictures().At(0).rotation, 0);

    // With the question switched on, Q ends the window only after a Yes. The No round comes first
    // because the window has to be still alive for the second press.
    w.settings.ExitQuestion = 1;
    r.services.prompts.answers.push_back(MessageAnswer::No);
    r.Key(Qt::Key_Q);
    ASSERT_FALSE(r.services.prompts.messages.empty());
    EXPECT_EQ(r.services.prompts.messages.back().text, "Do you realy want to quit?");
    EXPECT_FALSE(w.IsEnded());
    r.services.prompts.answers.push_back(MessageAnswer::Yes);
    r.Key(Qt::Key_Q);
    EXPECT_TRUE(w.IsEnded());
}

TEST(Routing, TheWheelTowardsTheUserGoesForwardAndFineStepsAddUpToOneNotch) {
    Routed r;
    CVantrelDlg& w = *r.window;
    // The fourth argument is the angle delta, in which 120 units make one notch of an ordinary
    // wheel. The pixel delta stays null, so the angle alone decides the step. sendEvent delivers
    // at once, and the result can be read on return.
    const auto wheel = [&](int dy) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w, &event);
    };
    wheel(-120);
    EXPECT_EQ(w.slideShow.Current(), 0);
    wheel(120);
    EXPECT_EQ(w.slideShow.Current(), 2);
    // Steps of a fine wheel are summed: -40 and -80 are short of a notch and leave picture 2, and
    // the third step reaches -120 and moves forward, wrapping from 2 to 0.
    wheel(-40);
    wheel(-40);
    EXPECT_EQ(w.slideShow.Current(), 2);
    wheel(-40);
    EXPECT_EQ(w.slideShow.Current(), 0);
}

TEST(Routing, UnusedCodesDoNothingAndPictureCommandsNeedAPicture) {
    Routed r;
    CVantrelDlg& w = *r.window;
    // Codes without a command still return 1, so a result of 1 does not prove that something was
    // done. A result of 0 means that a picture command found no picture to work on.
    for (const int code : {7, 14, 22, 1000}) EXPECT_EQ(w.OnAppBarCallback(code, 0), 1) << code;
    EXPECT_EQ(w.OnAppBarCallback(ABC_ROTATE, 0), 0);  // nothing on screen yet
    w.slideShow.SetCurrent(1);
    // The zoom is kept per picture as a count of steps: two zoom-ins give 2, and a reset brings it
    // back to 0.
    EXPECT_EQ(w.OnAppBarCallback(ABC_ZOOM_IN, 0), 1);
    EXPECT_EQ(w.OnAppBarCallback(ABC_ZOOM_IN, 0), 1);
    EXPECT_EQ(w.slideShow.Pictures().At(1).zoom, 2);
    EXPECT_EQ(w.OnAppBarCallback(ABC_ZOOM_RESET, 0), 1);
    EXPECT_EQ(w.slideShow.Pictures().At(1).zoom, 0);

    // With an empty list the stepping codes fail as well, although they need no current picture
    // while the list has entries.
    w.slideShow.Pictures().Clear();
    w.slideShow.SetCurrent(-1);
    for (const int code : {ABC_NEXT, ABC_PREVIOUS, ABC_ROTATE, ABC_ZOOM_IN, ABC_ZOOM_OUT, ABC_ZOOM_RESET})
        EXPECT_EQ(w.OnAppBarCallback(code, 0), 0) << code;
}

TEST(Routing, TheContextMenuShowsTheStateAndRotationFromItRestartsTheShow) {
    Routed r;
    CVantrelDlg& w = *r.window;
    ScriptedPrompts& prompts = r.services.prompts;
    w.slideShow.SetCurrent(0);
    w.settings.AutoHide = 1;
    // Builds a menu handler that finds an action by the id in its data, not by its text, which
    // changes with the state. The id is captured by value because the handler runs later, when the
    // menu opens. Returning null means that nothing was chosen.
    const auto choose = [](int id) {
        return [id](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == id) return action;
            return nullptr;
        };
    };
    prompts.menuHandlers.push_back(choose(menu::Rotate));
    // The restart can be observed only if the show is running before the menu opens. The "Stop"
    // text expected below rests on this too.
    ASSERT_FALSE(w.slideShow.IsShowStopped());
    w.ShowContextMenu(QPoint(5, 5));
    ASSERT_EQ(prompts.menusShown.size(), 1u);
    const QStringList& texts = prompts.menusShown.front();
    EXPECT_EQ(texts.size(), 21);
    EXPECT_EQ(texts.first(), "Stop \t Return");
    EXPECT_TRUE(texts.contains("Autohide toolbar - Off \t T"));
    EXPECT_TRUE(texts.contains("Clear/remove current slide show"));
    EXPECT_EQ(w.slideShow.Pictures().At(0).rotation, 1);
    EXPECT_FALSE(w.slideShow.IsShowStopped());     // stopped for the command, then started again
    EXPECT_EQ(w.settings.HideMouseOnInactive, 1);  // held at 0 only while the menu was open

    // Now the other state: with the show stopped and auto-hide off, the entries must offer "Run"
    // and "On". Closing the menu must not start a show that was not running before it.
    w.slideShow.StopShow();
    w.settings.AutoHide = 0;
    w.ShowContextMenu(QPoint(5, 5));  // nothing chosen
    EXPECT_EQ(prompts.menusShown.back().first(), "Run \t Return");
    EXPECT_TRUE(prompts.menusShown.back().contains("Autohide toolbar - On  \t T"));
    EXPECT_TRUE(w.slideShow.IsShowStopped());

    // Page Down rotates without touching the running state.
    r.Key(Qt::Key_PageDown);
    EXPECT_EQ(w.slideShow.Pictures().At(0).rotation, 2);
    EXPECT_TRUE(w.slideShow.IsShowStopped());

    // The address is handed to the test desktop, which records it, so no browser is opened.
    prompts.menuHandlers.push_back(choose(menu::Website));
    w.ShowContextMenu(QPoint(5, 5));
    ASSERT_EQ(r.services.desktop.opened.size(), 1u);
    EXPECT_EQ(r.services.desktop.opened.front(), QUrl(QStringLiteral(VANTREL_PRODUCT_URL)));
}

// Options chosen from the menu see the stored "Hide mousepointer when inactive", and what the user
// confirms there stays.
TEST(Routing, OptionsFromTheContextMenuKeepHideMouseOnInactive) {
    // Both runs uncheck the box in the dialog. Confirmed, the 0 must reach the settings and the
    // profile; rejected, the setting must come back as 1 and nothing may be stored. A window that
    // merely put back the value saved before the menu would fail the confirmed run.
    for (const bool confirmed : {true, false}) {
        Routed r;
        CVantrelDlg& w = *r.window;
        w.settings.HideMouseOnInactive = 1;
        r.services.prompts.menuHandlers.push_back([](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == menu::Options) return action;
            return nullptr;
        });
        bool shownChecked = false;
        r.services.prompts.dialogHandlers.push_back([&](QDialog& box) {
            auto& dialog = static_cast<COptionsDlg&>(box);
            // The value is read before it is changed. If the dialog were filled while the open
            // menu still held the setting at 0, this would be false.
            shownChecked = dialog.HideMouseOnInactive;
            dialog.HideMouseOnInactive = false;
            return static_cast<int>(confirmed ? QDialog::Accepted : QDialog::Rejected);
        });
        w.ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(shownChecked) << confirmed;
        EXPECT_EQ(w.settings.HideMouseOnInactive, confirmed ? 0 : 1) << confirmed;
        // The default of -1 stands for an entry that was never written, so the rejected run proves
        // that no store took place.
        EXPECT_EQ(r.services.profile.GetProfileInt("Config", "HideMouseOnInactive", -1), confirmed ? 0 : -1)
            << confirmed;
    }
}

// The folder question opens on the last picture folder, that folder selected, in whatever form it
// was stored: a command-line load stores it with a trailing "/".
TEST(Routing, TheFolderQuestionOpensOnTheLastFolderWhateverItsStoredForm) {
    QTemporaryDir dir;
    const QString album = dir.filePath("album");
    ASSERT_TRUE(QDir().mkpath(album));
    ASSERT_TRUE(test::WritePicture(album + "/p.png", 8, 8));
    test::TestPlatform services;
    services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
    // Starting with a file argument loads from that file's folder, which stores the folder in the
    // form a command-line load gives it. That form is kept as afterLoad because the loop
    // overwrites the setting.
    CVantrelDlg w(services.platform, {album + "/p.png"});
    w.OnInitDialog();
    ASSERT_EQ(w.slideShow.Pictures().Count(), 1);
    const QString afterLoad = w.settings.PreviewLoadDir;
    // The first three forms name the same folder and must give the same view: its parent opened,
    // "album" in the name field, the full path without a trailing slash in the status and
    // selection. The root has no parent, so there the dialog opens on "/" itself with an empty
    // name field.
    for (const QString& stored : {afterLoad, album, album + "//", QStringLiteral("/")}) {
        SCOPED_TRACE(stored.toStdString());
        const QString folder = stored == "/" ? stored : album;
        w.settings.PreviewLoadDir = stored;
        QString shownDirectory, nameField, status;
        QStringList selected;
        services.prompts.dialogHandlers.push_back([&](QDialog& box) {
            auto& browser = static_cast<QFileDialog&>(box);
            shownDirectory = browser.directory().absolutePath();
            // Both widgets are looked up by object name. If one were renamed, or a native file
            // dialog were used, findChild would return null and this handler would crash.
            nameField = browser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            status = browser.findChild<QLabel*>(QStringLiteral("statusText"))->text();
            selected = browser.selectedFiles();
            return static_cast<int>(QDialog::Accepted);  // the folder as offered
        });
        w.OnAppBarCallback(ABC_LOAD, 0);
        EXPECT_EQ(shownDirectory.toStdString(), (folder == "/" ? folder : dir.path()).toStdString());
        EXPECT_EQ(nameField.toStdString(), folder == "/" ? "" : "album");
        EXPECT_EQ(status.toStdString(), folder.toStdString());
        EXPECT_EQ(selected.join(u'|').toStdString(), folder.toStdString());
        // The count is not checked for the root, because what lies there depends on the machine.
        if (folder == album) {
            EXPECT_EQ(w.slideShow.Pictures().Count(), 1);  // the offered folder loads
        }
    }
    // Confirms that the first form in the loop really had the trailing slash. Without it that
    // round would just repeat the plain path.
    EXPECT_TRUE(afterLoad == album + "/") << afterLoad.toStdString();
}

// A load that finds nothing says where, and whether the sub-folders (not sought) hold pictures; a
// cancelled folder question leaves the status line as it was.
TEST(Routing, AnEmptyLoadSaysWhereNothingWasFound) {
    QTemporaryDir dir;
    const QString top = dir.filePath("top"), empty = dir.filePath("empty");
    for (const QString& folder : {top + "/sub/deeper", empty}) ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"top/sub/a.png", "top/sub/b.jpg", "top/sub/deeper/c.png"})
        ASSERT_TRUE(test::WritePicture(dir.filePath(name), 8, 8));
    // Makes the top folder hold a file that is not a picture, which must neither load nor add to
    // the count in the hint.
    ASSERT_TRUE(test::WriteBytes(top + "/notes.txt", "text"));
    // The 3 counts pictures at every depth below the top folder: a.png and b.jpg in sub, and c.png
    // in sub/deeper.
    const QString hint = QStringLiteral(" (its sub-folders hold 3; turn on sub-folders in the options)");
    const struct {
        const char* what;
        QStringList arguments;  // a command-line load, else the folder question answered with `answer`
        QString answer;
        QString status;
    } cases[] = {
        {"folder question, pictures in sub-folders", {}, top, "No pictures found in " + top + hint},
        {"folder question, empty folder", {}, empty, "No pictures found in " + empty},
        {"folder question cancelled", {}, QString(), "before"},
        {"command line, pictures in sub-folders", {top}, {}, "No pictures found in " + top + hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestPlatform services;
        services.profile.WriteProfileInt("Config", "ShowLoadOnStart", 0);
        CVantrelDlg w(services.platform, c.arguments);
        w.OnInitDialog();
        // With an argument the load has already happened in OnInitDialog. Without one the status
        // is first set to a known text, so that a cancelled question can be seen to leave it
        // alone.
        if (c.arguments.isEmpty()) {
            w.toolbar->SetStatusText("before");
            services.prompts.dialogHandlers.push_back([&](QDialog& box) {
                // An empty answer in the table stands for cancelling the dialog.
                if (c.answer.isEmpty()) return static_cast<int>(QDialog::Rejected);
                static_cast<QFileDialog&>(box).selectFile(c.answer);
                return static_cast<int>(QDialog::Accepted);
            });
            w.OnAppBarCallback(ABC_LOAD, 0);
        }
        EXPECT_EQ(w.slideShow.Pictures().Count(), 0);
        EXPECT_EQ(w.toolbar->statusText.toStdString(), c.status.toStdString());
    }
}

TEST(Routing, MenuEntriesThatAskForAFileAskWithTheirTitlesAndNames) {
    struct Row {
        int id;
        QString title;
        QString fileName;
    };
    // An empty title means that the title is not checked for that entry. The bitmap name comes
    // from the picture on screen: p0.png is offered as p0.bmp.
    const Row rows[] = {
        {menu::SaveSlideShow, "Save VTL -Slide Show file", "Untitled.vtl"},
        {menu::LoadSlideShow, "Open VTL -Slide Show file", ""},
        {menu::SaveAsBitmap, "", "p0.bmp"},
    };
    for (const Row& row : rows) {
        Routed r;
        // Saving as a bitmap needs a current picture, from which the offered file name is taken.
        r.window->slideShow.SetCurrent(0);
        r.services.prompts.menuHandlers.push_back([&](QMenu& menu) -> QAction* {
            for (QAction* action : menu.actions()) {
                if (action->data().toInt() == row.id) return action;
            }
            return nullptr;
        });
        r.window->ShowContextMenu(QPoint(1, 1));
        ASSERT_EQ(r.services.prompts.fileRequests.size(), 1u) << row.id;
        const FileDialogRequest& request = r.services.prompts.fileRequests.front();
        if (!row.title.isEmpty()) {
            EXPECT_EQ(request.title, row.title);
        }
        // Just the last part is compared, since the folder in front of it may be a temporary one
        // that differs from run to run.
        EXPECT_EQ(QFileInfo(request.fileName).fileName(), row.fileName) << row.id;
        EXPECT_FALSE(r.window->slideShow.IsShowStopped()) << row.id;  // the show runs on after the dialog
    }
}

TEST(Routing, FindWithOnePictureShowsItAtOnceAndWithMoreStartsTheShow) {
    // "p1" matches one of the three pictures in the scratch folder and "p.*" matches all of them,
    // which covers both outcomes of a search.
    for (const QString& pattern : {QStringLiteral("p1"), QStringLiteral("p.*")}) {
        Routed r;
        CVantrelDlg& w = *r.window;
        w.slideShow.StopShow();
        r.services.prompts.dialogHandlers.push_back([&](QDialog& box) {
            auto& dialog = static_cast<CFileFindDlg&>(box);
            // The handler stands in for running the dialog, so it has to show the dialog itself
            // and wait until it is initialised before using its controls. Clicking OK sets the
            // result that is returned.
            dialog.show();
            EXPECT_TRUE(test::WaitUntil([&] { return dialog.IsInitialised(); }));
            static_cast<QLineEdit*>(dialog.Control(CFileFindDlg::IDC_SEARCH_PATH))->setText(r.dir.path());
            static_cast<QLineEdit*>(dialog.Control(CFileFindDlg::IDC_PATTERN))->setText(pattern);
            static_cast<QAbstractButton*>(dialog.Control(CFileFindDlg::IDC_SEARCH))->click();
            static_cast<QAbstractButton*>(dialog.Control(CFileFindDlg::IDOK))->click();
            return dialog.result();
        });
        w.OnAppBarCallback(ABC_FIND, 0);
        if (pattern == "p1") {
            ASSERT_EQ(w.slideShow.Pictures().Count(), 1);
            EXPECT_EQ(w.slideShow.Pictures().At(0).name, "p1.png");
            EXPECT_EQ(w.slideShow.Current(), 0);
            EXPECT_TRUE(w.slideShow.IsShowStopped());
        } else {
            EXPECT_EQ(w.slideShow.Pictures().Count(), 3);
            EXPECT_FALSE(w.slideShow.IsShowStopped());  // AutoRunOnLoad
        }
        // The folder that was searched becomes the remembered load folder, whether one picture was
        // found or several.
        EXPECT_EQ(w.settings.PreviewLoadDir, r.dir.path());
    }
}

TEST(Routing, EscapeSwitchesThePictureViewOffAndOnThroughTheToolbar) {
    Routed r;
    CVantrelDlg& w = *r.window;
    ASSERT_TRUE(w.toolbar);
    r.Key(Qt::Key_Escape);
    EXPECT_TRUE(w.toolbar->viewOff);
    EXPECT_FALSE(w.isVisible());
    // The task bar follows the view: shown again while the view is off, and hidden when the view
    // comes back.
    EXPECT_FALSE(r.services.desktop.taskbarHidden);
    EXPECT_TRUE(w.slideShow.IsShowStopped());
    w.OnContextCommand(menu::TurnOff);  // the menu entry toggles the same way
    EXPECT_FALSE(w.toolbar->viewOff);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(r.services.desktop.taskbarHidden);
    EXPECT_TRUE(w.slideShow.IsShowStopped());  // the view comes back without restarting the show
}

// The window switches the view on before a step or a run, and a run with nothing to show asks
// for a folder first.
TEST(Routing, StepsAndRunSwitchTheViewOnAndRunAsksForAFolderWhenTheListIsEmpty) {
    // The position in this array matters: the check in the loop treats index 4 as the run command
    // and the others as steps.
    const std::function<void(CVantrelDlg&)> commands[] = {
        [](CVantrelDlg& w) { w.OnAppBarCallback(ABC_NEXT, 0); },
        [](CVantrelDlg& w) { w.OnAppBarCallback(ABC_PREVIOUS, 0); },
        [](CVantrelDlg& w) { QTest::keyClick(&w, Qt::Key_End); },
        [](CVantrelDlg& w) { QTest::keyClick(&w, Qt::Key_Home); },
        [](CVantrelDlg& w) { w.OnAppBarCallback(ABC_RUN, 0); },
    };
    for (size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(i);
        Routed r;
        CVantrelDlg& w = *r.window;
        ASSERT_TRUE(w.toolbar);
        w.slideShow.StopShow();
        r.Key(Qt::Key_Escape);
        ASSERT_TRUE(w.toolbar->viewOff);
        commands[i](w);
        EXPECT_FALSE(w.toolbar->viewOff);
        EXPECT_TRUE(w.isVisible());
        // No picture is current in a fresh window, so an index of 0 or more proves that the step
        // was carried out and not just that the view came on. The run is judged by the show
        // running.
        EXPECT_TRUE(i == 4 ? !w.slideShow.IsShowStopped() : w.slideShow.Current() >= 0);
    }

    Routed r;
    CVantrelDlg& w = *r.window;
    QTemporaryDir album;
    ASSERT_TRUE(test::WritePicture(album.filePath("a.png"), 8, 8));
    ASSERT_TRUE(test::WritePicture(album.filePath("b.png"), 8, 8));
    w.OnContextCommand(menu::ClearSlideShow);
    ASSERT_TRUE(w.slideShow.Pictures().IsEmpty());
    // The folder question offers the remembered folder, so this decides what gets loaded when the
    // handler accepts without choosing anything.
    w.settings.PreviewLoadDir = album.path();
    int asked = 0;
    r.services.prompts.dialogHandlers.push_back([&](QDialog&) {
        ++asked;
        return static_cast<int>(QDialog::Accepted);  // the folder as offered
    });
    w.OnAppBarCallback(ABC_RUN, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.slideShow.Pictures().Count(), 2);
    EXPECT_FALSE(w.slideShow.IsShowStopped());
    // The count starts one tick short of the interval, so the first picture does not wait a full
    // interval. With an interval of 3 the count stands at 2, and the next tick completes it.
    EXPECT_EQ(w.slideShow.TickCount() + 1, static_cast<std::uint32_t>(w.settings.SlideSecInterva));
}

// Keys go where the keyboard is: with the view off that is the toolbar, whose keys work and whose
// Escape brings the view back.
TEST(Routing, WithTheViewOffTheToolbarHasTheKeyboardAndASecondEscapeBringsTheViewBack) {
    Routed r;
    CVantrelDlg& w = *r.window;
    ASSERT_TRUE(w.toolbar);
    w.activateWindow();
    // The main window must really be active first; otherwise finding the keyboard at the toolbar
    // later would not show that Escape moved it there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    r.Key(Qt::Key_Escape);
    ASSERT_TRUE(w.toolbar->viewOff);
    // The toolbar's window has the keyboard: keys typed now reach it.
    QWindow* keyboard = w.toolbar->windowHandle();
    // Focus changes arrive through the window system some time after the call, so the test waits
    // for them instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == keyboard; }));

    const int interval = w.settings.SlideSecInterva;
    QTest::keyClick(keyboard, Qt::Key_Up);  // the toolbar's own key map
    EXPECT_EQ(w.settings.SlideSecInterva, interval + 1);
    EXPECT_TRUE(w.toolbar->viewOff);

    QTest::keyClick(keyboard, Qt::Key_Escape);
    EXPECT_FALSE(w.toolbar->viewOff);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST(Routing, TTogglesAutoHideAndStoresEverySetting) {
    Routed r;
    CVantrelDlg& w = *r.window;
    // Changed in memory only. Finding 8 in the profile afterwards shows that T stores the whole
    // set of settings and not just the one it toggles.
    w.settings.SlideSecInterva = 8;  // not stored yet
    // Counts from here, so that writes made while the window was set up do not matter. A full
    // store makes 41 writes; a setting added to the store changes that number here and in the
    // options test below.
    const int writes = r.services.profile.writeCount;
    r.Key(Qt::Key_T);
    EXPECT_EQ(w.settings.AutoHide, 1);
    EXPECT_TRUE(w.toolbar->GetAutoHide());
    EXPECT_EQ(r.services.profile.writeCount - writes, 41);
    EXPECT_EQ(r.services.profile.GetProfileInt("Config", "SlideSecInterva", 0), 8);
    // Switched on, the bar is slid into view, which starts its hide check (it slides away later).
    EXPECT_TRUE(w.toolbar->AppBar()->IsTimerActive(CAppBar::TIMER_HIDE_CHECK));
    r.Key(Qt::Key_T);
    EXPECT_EQ(w.settings.AutoHide, 0);
}

TEST(Routing, OptionsConfirmedStoreAllAndResortOnlyWhenTheOrderChanged) {
    for (const bool changeOrder : {false, true}) {
        Routed r;
        CVantrelDlg& w = *r.window;
        w.settings.SortType = 2;  // by name
        w.slideShow.SortPictures();
        r.services.prompts.dialogHandlers.push_back([&](QDialog& box) {
            auto& dialog = static_cast<COptionsDlg&>(box);
            dialog.SortDesc = changeOrder;
            return static_cast<int>(QDialog::Accepted);
        });
        const int writes = r.services.profile.writeCount;
        r.Key(Qt::Key_O);
        EXPECT_EQ(r.services.profile.writeCount - writes, 41);
        EXPECT_EQ(w.settings.SortDesc, changeOrder ? 1 : 0);
        // Sorted by name in descending order, p2.png comes first, and its order value of 2
        // identifies it. Unchanged, p0.png with order 0 stays in front.
        EXPECT_EQ(w.slideShow.Pictures().At(0).order, changeOrder ? 2 : 0);
        EXPECT_FALSE(w.slideShow.IsShowStopped());  // stopped for the dialog, then started again
    }
}

TEST(Routing, SwitchingTheOrientationInTheOptionsDecodesHeldPicturesAgain) {
    Routed r;
    CVantrelDlg& w = *r.window;
    w.settings.LoadPicsToMem = 2;
    CPictureItem& item = w.slideShow.Pictures().At(0);
    // Orientation 6 asks for a quarter turn, so the upright 24 x 16 picture is stored as 16 x 24.
    // The unequal sides let the size alone tell whether the turn was applied.
    const QImage stored = test::StoredForOrientation(test::QuadrantPicture({24, 16}), 6);
    ASSERT_TRUE(test::WriteBytes(item.path, test::JpegWithOrientation(stored, 6)));
    ASSERT_TRUE(item.image.LoadFromFile(item.path));
    // The image was loaded directly and not by the slide show, so it is marked as held by hand.
    // Without the mark the reset to 0 checked below would prove nothing.
    item.inMemory = 1;
    ASSERT_EQ(item.image.GetSize(), QSize(24, 16));  // upright

    r.services.prompts.dialogHandlers.push_back([&](QDialog& box) {
        static_cast<COptionsDlg&>(box).ExifOrientation = false;
        return static_cast<int>(QDialog::Accepted);
    });
    r.Key(Qt::Key_O);
    EXPECT_EQ(w.settings.ExifOrientation, 0);
    EXPECT_EQ(item.inMemory, 0) << "decoded upright, it must be decoded again";
    EXPECT_FALSE(item.image.IsLoaded());
    ASSERT_TRUE(item.image.LoadFromFile(item.path));
    EXPECT_EQ(item.image.GetSize(), stored.size()) << "decoded again, it comes as stored";
    // The switch belongs to the decoder and not to this window, so it outlives the test. It is set
    // back so that later tests in the same process decode upright again.
    SetStoredOrientationApplied(true);
}

TEST(Routing, ECaptionsThePictureOnScreen) {
    Routed r;
    CVantrelDlg& w = *r.window;
    w.slideShow.SetCurrent(1);
    r.services.prompts.dialogHandlers.push_back([&](QDialog& box) {
        auto& dialog = static_cast<CPictureTextDlg&>(box);
        // A picture without a caption offers placement 7. The handler picks a different value, so
        // the final check cannot pass on the default.
        EXPECT_EQ(dialog.placement, 7);
        dialog.text = QStringLiteral("Harbour at dawn");
        dialog.placement = 1;
        return static_cast<int>(QDialog::Accepted);
    });
    r.Key(Qt::Key_E);
    EXPECT_EQ(w.slideShow.Pictures().At(1).caption, "Harbour at dawn");
    EXPECT_EQ(w.slideShow.Pictures().At(1).placement, 1);
}

TEST(Routing, TheScreenStaysAwakeWhileTheShowRunsAndNotAfter) {
    Routed r;
    CVantrelDlg& w = *r.window;
    RecordingIdleInhibitor& idle = r.services.idle;
    w.slideShow.StopShow();
    EXPECT_FALSE(idle.inhibited);
    r.Key(Qt::Key_Return);
    EXPECT_TRUE(idle.inhibited);
    // With an interval of one second a single timer call is enough to bring a new slide. The call
    // is made directly, so the test does not wait for real time.
    w.settings.SlideSecInterva = 1;
    w.OnTimer(CVantrelDlg::TIMER_SLIDE);  // a new slide
    EXPECT_EQ(idle.calls.back(), "poke");
    r.Key(Qt::Key_Return);
    EXPECT_FALSE(idle.inhibited);
    r.Key(Qt::Key_Return);
    r.Key(Qt::Key_Escape);  // the view goes off and the show stops
    EXPECT_FALSE(idle.inhibited);
    // The second Escape brings the view back but leaves the show stopped, so Return is needed to
    // run it again before the window is destroyed.
    r.Key(Qt::Key_Escape);
    r.Key(Qt::Key_Return);
    ASSERT_TRUE(idle.inhibited);
    // Destroying the window while the show runs must release the screen too, as no stop command
    // comes before it.
    w.DestroyWindow();
    EXPECT_FALSE(idle.inhibited);
}

TEST(Routing, DroppedFilesAreInsertedAtTheCurrentPositionFirstDroppedFirst) {
    Routed r;
    CVantrelDlg& w = *r.window;
    w.slideShow.SetCurrent(1);
    const QString a = r.dir.filePath("dropped-a.png");
    const QString b = r.dir.filePath("dropped-b.png");
    ASSERT_TRUE(test::WritePicture(a, 20, 10));
    ASSERT_TRUE(test::WritePicture(b, 20, 10));
    // The events below keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // Qt passes a drop to a widget only after that widget has accepted the drag entering it, so
    // this event has to be sent first.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(w.slideShow.Pictures().Count(), 5);
    // Each file goes in at the current index, 1. Inserting a gives p0, a, p1, p2, and inserting b
    // at the same place then gives p0, b, a, p1, p2. The current index stays 1, so b is now the
    // current picture.
    EXPECT_EQ(w.slideShow.Pictures().At(1).path, b);
    EXPECT_EQ(w.slideShow.Pictures().At(2).path, a);
    EXPECT_EQ(w.slideShow.Pictures().At(3).name, "p1.png");
    EXPECT_EQ(w.slideShow.Current(), 1);
}

TEST(Routing, EachPaintOfAPicturePlaysTheChosenSlideSound) {
    struct Row {
        int number;
        QString file;
        std::vector<QString> expected;
    };
    // The chosen file matters for number 7 alone: an existing regular file is played, while an
    // empty name, a missing file or a pipe gives silence. The expected texts are what the
    // recording player notes down, with a bare name after "file:".
    const Row rows[] = {
        {0, "", {}},
        {1, "", {"resource:185"}},
        {2, "", {"resource:187"}},
        {6, "", {"resource:182"}},
        {7, "", {}},
        {7, "own.wav", {"file:own.wav"}},
        {7, "missing.wav", {}},
        {7, "fifo.wav", {}},  // never handed to the player: opening it would hang
        {8, "", {}},
    };
    QTemporaryDir sounds;
    ASSERT_TRUE(test::WriteBytes(sounds.filePath("own.wav"), "RIFF"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(sounds.filePath("fifo.wav")).constData(), 0600), 0);
    // An empty name has to stay empty, because filePath would turn it into the path of the folder
    // itself.
    const auto inFolder = [&](const QString& name) { return name.isEmpty() ? name : sounds.filePath(name); };
    for (const Row& row : rows) {
        Routed r;
        r.window->settings.SlideSoundNr = row.number;
        r.window->settings.SlideSoundFile = inFolder(row.file);
        r.window->slideShow.SetCurrent(0);
        // Grabbing the window forces one paint at once, and the sound is tied to the paint and not
        // to SetCurrent.
        r.window->grab();
        std::vector<QString> expected;
        // Completes the expected file entries with the temporary folder, known only at run time:
        // mid(5) drops "file:", so "file:own.wav" becomes "file:" plus the full path of own.wav.
        for (const QString& played : row.expected)
            expected.push_back(played.startsWith("file:") ? "file:" + inFolder(played.mid(5)) : played);
        EXPECT_EQ(r.services.sound.played, expected) << row.number << ' ' << row.file.toStdString();
    }
}

// A save that fails keeps the old file and tells the user why, in a message box.
TEST(Routing, FailedSavesTellTheUserWhy) {
    Routed r;
    ASSERT_TRUE(test::WriteBytes(r.dir.filePath("file"), "not a folder"));
    const struct {
        const char* target;  // in the scratch folder
        const char* reason;
    } shows[] = {
        {"missing/show.vtl", "No such file or directory"},
        {"file/show.vtl", "Not a directory"},
    };
    for (const auto& show : shows) {
        // Cleared in each round, so that the count of one refers to this save alone.
        r.services.prompts.messages.clear();
        r.services.prompts.fileAnswers.push_back(r.dir.filePath(show.target));
        r.window->OnContextCommand(menu::SaveSlideShow);
        ASSERT_EQ(r.services.prompts.messages.size(), 1u) << show.target;
        const auto& shown = r.services.prompts.messages[0];
        EXPECT_TRUE(shown.text.startsWith("Could not save the slide show " + r.dir.filePath(show.target)))
            << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(show.reason)) << shown.text.toStdString();
        EXPECT_EQ(shown.icon, MessageIcon::Error);
    }

    // The settings, when the options are confirmed and the store refuses them.
    r.services.prompts.messages.clear();
    r.services.profile.failWrites = true;
    // The dialog is accepted without changes, since confirming is enough to store the settings.
    // One message box is expected for the whole failed store, not one for each refused entry.
    r.services.prompts.dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });
    r.window->OnContextCommand(menu::Options);
    ASSERT_EQ(r.services.prompts.messages.size(), 1u);
    EXPECT_TRUE(r.services.prompts.messages[0].text.startsWith("Could not save the settings"));
}

TEST(Routing, TheFactsStatusShowsNamePixelSizeAndFileSize) {
    Routed r;
    CVantrelDlg& w = *r.window;
    w.settings.ShowFileState = 3;
    CPictureItem& item = w.slideShow.Pictures().At(1);
    // The pictures were appended without a load, so the size is filled in by hand. It is the plain
    // number of bytes as text, which the status line turns into KB.
    item.sizeText = QString::number(QFileInfo(item.path).size());
    w.slideShow.SetCurrent(1);
    // Painting the picture is what writes the facts to the status line, so the text is checked
    // after the grab. The position is counted from one: index 1 of three pictures reads "2 of 3".
    w.grab();
    EXPECT_EQ(w.toolbar->statusText, "2 of 3      Name:  p1.png  40 x 30  1 KB");
}

}  // namespace
}  // namespace vantrel
