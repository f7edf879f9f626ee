/*
 * Checks the wait window, the folder browser and the file lookup with its chooser. The wait window
 * is driven directly with clicks and keys. The browser and chooser block their caller, so a test
 * first queues a handler in the prompts; it receives the open dialog, copies what it shows into
 * locals, and returns the dialog result. The expectations on those locals follow once the call is
 * back.
 */
#include "acquisition/found_file.h"
#include "acquisition/start_folder_browser.h"
#include "acquisition/wait_dlg.h"
#include "loader_fixture.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The owner is disabled from Create until DestroyWindow, even while the wait window is still
// hidden. Cancelling just sets a flag that CheckCancel reads and clears, so the work being waited
// for decides when to stop.
TEST(WaitDialog, CancelIsStickyUntilReadAndNeverCloses) {
    QWidget owner;
    owner.show();
    {
        CWaitDlg wait;
        ASSERT_TRUE(wait.Create(&owner, false));
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_FALSE(wait.isVisible());
        wait.Show(true);
        EXPECT_EQ(wait.windowTitle(), "Wait...");
        EXPECT_TRUE(wait.isEnabled());

        test::ClickCancel(wait);
        // Two clicks before a read count as one request: the first CheckCancel gives true, the
        // second false.
        test::ClickCancel(wait);
        EXPECT_TRUE(wait.CheckCancel());
        EXPECT_FALSE(wait.CheckCancel());

        // Escape and Return (Cancel is the default button) cancel as well; nothing closes it.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            QTest::keyClick(&wait, key);
            // Reading the flag also resets it, so the next key has to set it anew.
            EXPECT_TRUE(wait.CheckCancel()) << key;
            EXPECT_TRUE(wait.isVisible()) << key;
        }
        // A close request is turned into a cancel and the window stays.
        wait.close();
        EXPECT_TRUE(wait.isVisible());
        EXPECT_TRUE(wait.CheckCancel());

        wait.DestroyWindow();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(wait.isVisible());
    }

    // An owner that was disabled before stays disabled.
    owner.setEnabled(false);
    {
        CWaitDlg wait;
        wait.Create(&owner, true);
    }
    // The wait window is gone by now, so it must have put back the owner's earlier state instead
    // of simply enabling it.
    EXPECT_FALSE(owner.isEnabled());
}

TEST(WaitDialog, StatusLineCatchesUpWithTheNewestText) {
    CWaitDlg wait;
    wait.Create(nullptr, true);
    auto* line = wait.findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(line, nullptr);
    // Status gives the newest text at once, while the label may lag behind a fast run of updates,
    // hence the wait of up to 2000 ms.
    for (int i = 1; i <= 50; ++i) wait.SetStatus(QStringLiteral("entry %1").arg(i));
    EXPECT_EQ(wait.Status(), "entry 50");
    EXPECT_TRUE(test::WaitUntil([&] { return line->text() == "entry 50"; }, 2000));

    // A load's counts become the progress text; the same counts again after another text bring
    // the progress text back.
    for (int i = 1; i <= 50; ++i) wait.SetProgress(3, 0, i);
    // The first count is the folders and the third the pictures; the middle one, 0, adds nothing
    // to the text.
    EXPECT_EQ(wait.Status(), "Seeking 3 folders \nFetching 50 pictures... ");
    wait.SetStatus(QStringLiteral("other"));
    // These counts equal the last ones set, so skipping an update because the counts are unchanged
    // would leave "other" on show.
    wait.SetProgress(3, 0, 50);
    EXPECT_EQ(wait.Status(), "Seeking 3 folders \nFetching 50 pictures... ");
    EXPECT_TRUE(test::WaitUntil([&] { return line->text() == wait.Status(); }, 2000));
}

TEST(FolderBrowser, OpensOnTheStartFolderAndItsStatusFollowsTheSelection) {
    test::LoaderFixture f;
    const QString start = f.Folder("pictures/start");
    const QString other = f.Folder("pictures/other");
    QString title, selected, statusAtStart, statusAfterMove;
    f.services.prompts.dialogHandlers.push_back([&](QDialog& dialog) {
        auto* box = qobject_cast<QFileDialog*>(&dialog);
        title = box->windowTitle();
        selected = box->selectedFiles().value(0);
        auto* status = box->findChild<QLabel*>(QStringLiteral("statusText"));
        statusAtStart = status->text();
        // The user clicks another folder.
        auto* view = box->findChild<QListView*>(QStringLiteral("listView"));
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        view->setCurrentIndex(model->index(other));
        // Read straight after the move, with no event processing in between, so the label has to
        // follow the selection immediately.
        statusAfterMove = status->text();
        // Makes the other folder the dialog's answer; moving the view's current index above served
        // the status check.
        box->selectFile(other);
        return int(QDialog::Accepted);
    });

    EXPECT_EQ(f.loader.BrowseForPictureFolder(start), other);

    EXPECT_EQ(title, "Select the folder that contins the pictures!");
    EXPECT_EQ(selected, start);
    EXPECT_EQ(statusAtStart, start);
    EXPECT_EQ(statusAfterMove, other);

    // A null answer comes back as an empty path.
    f.AnswerFolder(QString());
    EXPECT_EQ(f.loader.BrowseForPictureFolder(start), "");
}

// The name is split at its last dot, so "holiday.2020.jpg" gives the title "holiday.2020" and the
// extension ".jpg". The folder keeps its closing slash, which lets folder, title and extension
// join up to the full path again.
TEST(FoundFile, SplitsAPathAndLooksItUp) {
    test::LoaderFixture f;
    const QString path = f.Picture("album/holiday.2020.jpg");
    const CFoundFile file(path);
    EXPECT_TRUE(file.IsFound());
    EXPECT_TRUE(file.IsRegular());
    EXPECT_EQ(file.GetFolder(), f.Path("album") + "/");
    EXPECT_EQ(file.GetTitle(), "holiday.2020");
    EXPECT_EQ(file.GetExtension(), ".jpg");
    EXPECT_EQ(file.GetName(), "holiday.2020.jpg");
    EXPECT_FALSE(file.GetDateText().isEmpty());

    const CFoundFile folder(f.Path("album") + "/");  // ends with the separator: not looked up
    EXPECT_FALSE(folder.IsFound());
    EXPECT_EQ(folder.GetName(), "");

    EXPECT_TRUE(CFoundFile::PathExists("/"));
    // Unlike the lookup above, PathExists accepts a path that ends with the separator.
    EXPECT_TRUE(CFoundFile::PathExists(f.Path("album") + "/"));
    EXPECT_FALSE(CFoundFile::PathExists(f.Path("nothing")));
}

TEST(FoundFile, ChoosesAFolderBelowItsRoot) {
    test::LoaderFixture f;
    const QString inside = f.Folder("root/inside");
    CFoundFile chooser(f.dir.path());
    chooser.rootFolder = f.Path("root");
    // The dialog must open with this folder selected, not with the root or the path given to the
    // constructor.
    chooser.initialFolder = inside;
    QString title, selected;
    f.services.prompts.dialogHandlers.push_back([&](QDialog& dialog) {
        auto* box = qobject_cast<QFileDialog*>(&dialog);
        title = box->windowTitle();
        selected = box->selectedFiles().value(0);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(chooser.Choose(f.services.prompts, nullptr));
    EXPECT_EQ(chooser.chosenPath, inside);
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(selected, inside);

    // A root that does not exist makes Choose give false; no handler is queued for this call.
    chooser.rootFolder = f.Path("no such root");
    EXPECT_FALSE(chooser.Choose(f.services.prompts, nullptr));
}

}  // namespace
}  // namespace vantrel
