#include "app/command_line_args.h"
#include "app/vantrel_dlg.h"

#include "support/fixtures.h"
#include "support/test_platform.h"
#include "toolbar/app_bar_codes.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// A main window on test services; the store starts with the given integer settings.
struct StartedWindow {
    explicit StartedWindow(std::initializer_list<std::pair<const char*, int>> stored = {{"ShowLoadOnStart", 0}},
                           QStringList arguments = {}) {
        for (const auto& [name, value] : stored) services.profile.WriteProfileInt("Config", name, value);
        window = std::make_unique<CVantrelDlg>(services.platform, std::move(arguments));
        window->OnInitDialog();
    }
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
};

TEST(CommandLine, SwitchesAreDroppedAndAfterTheDoubleDashEveryArgumentIsAPath) {
    struct Row {
        QStringList args;
        QStringList arguments;
        bool help;
    };
    const Row rows[] = {
        {{"-x", "a.png", "/b"}, {"a.png", "/b"}, false},
        {{"--", "-name.jpg"}, {"-name.jpg"}, false},
        {{"-x", "--", "--help", "--", "-"}, {"--help", "--", "-"}, false},
        {{"--help", "--", "x.vtl"}, {"x.vtl"}, true},
    };
    for (const Row& row : rows) {
        const CCommandLineArgs parsed = CCommandLineArgs::Parse(row.args);
        EXPECT_EQ(parsed.arguments, row.arguments) << row.args.join(' ').toStdString();
        EXPECT_EQ(parsed.help, row.help) << row.args.join(' ').toStdString();
    }
}

TEST(StartUp, ShowsTheStartPictureCentredOnBlackBelowTheToolbarAndRunsTheTimer) {
    StartedWindow started;
    CVantrelDlg& window = *started.window;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window.geometry(), screen);
    EXPECT_EQ(window.windowTitle(), "Vantrel");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(started.services.desktop.taskbarHidden);
    ASSERT_EQ(window.startImage.width, 302u);
    ASSERT_EQ(window.startImage.height, 189u);

    // The window stays over the whole screen; the picture is centred in what the docked bar leaves.
    ASSERT_TRUE(window.toolbar);
    const int bar = window.toolbar->DockedHeight();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(window.PictureArea(), QRect(0, bar, screen.width(), screen.height() - bar));
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(window.geometry(), screen);
    const int left = (window.width() - 302) / 2;
    const int top = bar + (window.height() - bar - 189) / 2;
    auto isBlack = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 16; };
    auto isLight = [&](int x, int y) { return qGray(shot.pixel(x, y)) > 200; };
    EXPECT_TRUE(isBlack(0, 0));
    EXPECT_TRUE(isBlack(left - 2, top + 3));
    EXPECT_TRUE(isLight(left + 2, top + 3));  // the white ground begins at the computed corner
    EXPECT_TRUE(isLight(left + 299, top + 186));
    EXPECT_TRUE(isBlack(left + 304, top + 186));
    EXPECT_TRUE(isBlack(left + 2, top + 191));
    EXPECT_TRUE(isBlack(left + 2, top - 2));

    // Auto-hidden, the bar is a strip over the picture, which gets the whole screen.
    window.OnAppBarCallback(ABC_TOGGLE_AUTOHIDE, 0);
    ASSERT_TRUE(window.toolbar->GetAutoHide());
    EXPECT_EQ(window.PictureArea(), QRect(QPoint(0, 0), screen.size()));
    EXPECT_EQ(window.geometry(), screen);
    const QImage full = window.grab().toImage();
    const int fullTop = (window.height() - 189) / 2;
    EXPECT_TRUE(qGray(full.pixel(left + 2, fullTop + 1)) > 200);
    EXPECT_TRUE(qGray(full.pixel(left + 2, fullTop - 2)) < 16);

    // With an empty list the running show stops at the first advance: the timer is live.
    EXPECT_FALSE(window.slideShow.IsShowStopped());
    EXPECT_TRUE(test::WaitUntil([&] { return window.slideShow.IsShowStopped(); }, 5000));
}

// The show a folder on the command line starts moves to its first picture as soon as the window
// is up: the first tick is not a timer period away, and comes before the window's next paint, so
// that paint is the picture's and not the start picture's once more.
TEST(StartUp, AFolderOnTheCommandLineShowsItsFirstPictureAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::WritePicture(dir.filePath("a.png"), 8, 8));
    ASSERT_TRUE(test::WritePicture(dir.filePath("b.png"), 8, 8));
    StartedWindow started({{"ShowLoadOnStart", 0}, {"SlideSecInterva", 60}}, {dir.path()});
    CVantrelDlg& window = *started.window;
    ASSERT_EQ(window.slideShow.Pictures().Count(), 2);
    EXPECT_FALSE(window.slideShow.IsShowStopped());
    EXPECT_EQ(window.slideShow.Current(), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.slideShow.Current(), 0);
}

TEST(StartUp, TheToolbarIsTheWindowsTransientAndAStoredAutoHideStartsAsAStripThePointerOpens) {
    StartedWindow started({{"ShowLoadOnStart", 0}, {"AutoHide", 1}});
    CVantrelDlg& window = *started.window;
    ASSERT_TRUE(window.toolbar);
    CAppBarDlg& bar = *window.toolbar;
    // The transient is stacked above its owner by window managers that lift the screen-sized
    // window above docks.
    ASSERT_TRUE(bar.windowHandle());
    EXPECT_EQ(bar.windowHandle()->transientParent(), window.windowHandle());

    EXPECT_TRUE(bar.GetAutoHide());
    EXPECT_EQ(bar.height(), 2);
    bar.OnPointerMove();
    EXPECT_TRUE(bar.AppBar()->IsTimerActive(CAppBar::TIMER_SHOW_CHECK));
}

TEST(StartUp, ExitQuestionsAskWithTheirTextsAndNoKeepsTheProgramRunning) {
    StartedWindow started;
    CVantrelDlg& window = *started.window;
    ScriptedPrompts& prompts = started.services.prompts;

    prompts.answers = {MessageAnswer::No};
    window.close();  // Alt+F4 and the window manager's close button
    EXPECT_FALSE(window.IsEnded());
    prompts.answers = {MessageAnswer::No};
    window.ConfirmQuit();
    EXPECT_FALSE(window.IsEnded());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, "Do you realy want to exit?");
    EXPECT_EQ(prompts.messages[1].text, "Do you realy want to quit?");
    for (const auto& shown : prompts.messages) {
        EXPECT_EQ(shown.buttons, MessageButtons::YesNo);
        EXPECT_EQ(shown.icon, MessageIcon::Question);
    }

    prompts.answers = {MessageAnswer::Yes};
    window.ConfirmExit();
    EXPECT_TRUE(window.IsEnded());
    EXPECT_EQ(window.DoModal(), 2);  // the cancel result
}

TEST(StartUp, WithoutTheExitQuestionBothWaysEndAtOnce) {
    for (const bool quit : {false, true}) {
        StartedWindow started({{"ShowLoadOnStart", 0}, {"ExitQuestion", 0}});
        quit ? started.window->ConfirmQuit() : started.window->ConfirmExit();
        EXPECT_TRUE(started.window->IsEnded());
        EXPECT_TRUE(started.services.prompts.messages.empty());
    }
}

TEST(StartUp, TheEndShowsTheTaskbarAndStoresEverySetting) {
    StartedWindow started;
    started.window->settings.SlideSecInterva = 9;
    started.window->DestroyWindow();
    started.window.reset();
    EXPECT_FALSE(started.services.desktop.taskbarHidden);
    const MemoryProfileStore& store = started.services.profile;
    EXPECT_EQ(store.size(), 41);
    EXPECT_EQ(store.Find("Config", "SlideSecInterva")->data.toInt(), 9);
    EXPECT_EQ(store.Find("Config", "LfPicText")->kind, MemoryProfileStore::Kind::Binary);
}

}  // namespace
}  // namespace vantrel
