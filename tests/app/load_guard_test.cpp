// Commands that reach the window while a load runs (the load pumps events) wait for it to end and
// then run: no second load inside the first, no question in the middle of it.
#include "app/vantrel_dlg.h"

#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Must be long enough that the load dispatches events before its last record; the test proves this
// by reading a picture count below 2000 in the middle of the load.
constexpr int LongShow = 2000;

// A started window with a show file on disk that is not loaded yet; the test begins the load
// itself by handing over the path. The window is declared after the services and the folder, so it
// is destroyed before them.
struct LoadingWindow {
    LoadingWindow() {
        // Written before OnInitDialog, so that no folder question at start-up counts in
        // dialogsShown, which the Load rows read.
        for (const char* name : {"ShowLoadOnStart", "AutoRunOnLoad"})
            services.profile.WriteProfileInt("Config", name, 0);
        services.profile.WriteProfileInt("Config", "ExitQuestion", 1);
        window = std::make_unique<CVantrelDlg>(services.platform, QStringList{});
        window->OnInitDialog();
        // The Run row takes a show that is no longer stopped as proof that its command ran, so it
        // has to start from a stopped one.
        window->slideShow.StopShow();
        picture = dir.filePath("q.png");
        test::WritePicture(picture, 16, 16);
        show = dir.filePath("long.vtl");
        // One small picture named by 2000 identical records gives a long load from a single image
        // file.
        test::WriteBytes(show, (picture + "@0@0@0@0@0@0@0@0@@7@\n").toLocal8Bit().repeated(LongShow));
    }
    QAbstractButton* Button(int id) const { return static_cast<QAbstractButton*>(window->toolbar->Control(id)); }
    bool Asked(const char* text) const { return services.prompts.texts().contains(QString::fromLatin1(text)); }

    QTemporaryDir dir;
    test::TestPlatform services;
    std::unique_ptr<CVantrelDlg> window;
    QString picture;
    QString show;
};

TEST(CommandsDuringALoad, WaitForTheLoadAndThenRun) {
    struct Row {
        const char* what;
        std::function<void(LoadingWindow&)> command;
        // Evaluated right after the command and then repeatedly while waiting, so it must only
        // look and change nothing.
        std::function<bool(LoadingWindow&)> ran;
    };
    const auto folderAsked = [](LoadingWindow& l) { return l.services.prompts.dialogsShown > 0; };
    const Row rows[] = {
        {"toolbar Load", [](LoadingWindow& l) { l.Button(CAppBarDlg::IDC_LOAD)->click(); }, folderAsked},
        {"toolbar key L", [](LoadingWindow& l) { QTest::keyClick(l.Button(CAppBarDlg::IDC_NEXT), Qt::Key_L); },
         folderAsked},
        {"toolbar Exit", [](LoadingWindow& l) { l.Button(CAppBarDlg::IDC_EXIT)->click(); },
         [](LoadingWindow& l) { return l.Asked("Do you realy want to quit?"); }},
        {"toolbar Run", [](LoadingWindow& l) { l.Button(CAppBarDlg::IDC_RUN)->click(); },
         [](LoadingWindow& l) { return !l.window->slideShow.IsShowStopped(); }},
        {"closing the window", [](LoadingWindow& l) { l.window->close(); },
         [](LoadingWindow& l) { return l.Asked("Do you realy want to exit?"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new window for each row, as a dialog or message left from an earlier row would already
        // satisfy the next check.
        LoadingWindow l;
        std::optional<int> countThen;
        bool ranThen = false;
        // Queued before the hand-off, this fires at the load's first dispatch of events, inside
        // the SendHandOff call below.
        QTimer::singleShot(0, l.window.get(), [&] {
            countThen = l.window->slideShow.Pictures().Count();
            row.command(l);
            // Read before control returns to the load, so a command that ran at once, nested in
            // it, shows as true here.
            ranThen = row.ran(l);
        });
        ASSERT_TRUE(l.services.instance.SendHandOff(l.show));
        ASSERT_TRUE(countThen.has_value()) << "the load dispatched no events";
        EXPECT_LT(*countThen, LongShow);  // the command came during the load
        EXPECT_FALSE(ranThen);
        EXPECT_EQ(l.window->slideShow.Pictures().Count(), LongShow);  // the load ran whole, alone
        EXPECT_TRUE(test::WaitUntil([&] { return row.ran(l); }));     // then the command
        EXPECT_FALSE(l.window->IsEnded());                            // the questions were answered No
    }
}

}  // namespace
}  // namespace vantrel
