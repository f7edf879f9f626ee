/*
 * Drives the picture-finding dialog through its own controls and compares its list, status line,
 * recorded prompts and returned values with the expected ones. The fixture supplies a temporary
 * folder and a test platform; Open shows a dialog on a folder, Type and Click work its controls by
 * id, and Hits and CheckedCount read the list back. Prompts are answered from queues in the
 * platform, so an answer or a dialog handler must be queued before the click that raises it.
 * Pattern normalisation and the clearing of the stay-on-top flag are tested without the fixture.
 */
#include "find/file_find_dlg.h"

#include "find/file_find_runner.h"
#include "find/keep_non_topmost.h"
#include "support/fixtures.h"
#include "support/test_platform.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace vantrel {
namespace {

// Section and key under which a dialog's saved placement is looked up in the test profile.
const QString Section = QStringLiteral("Config");
const QString FindPlacement = QStringLiteral("FindPlacement");

TEST(FindPatternNormalisation, StripsExtensionsAndFixesALeadingRepeat) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Removal runs until no known extension is left: ".B.BMPMP" loses its inner ".BMP", the rest
    // joins to ".BMP", and that goes too. The leading repeat is mended afterwards, so "*.jpg"
    // first becomes "*" and then ".*".
    const Case cases[] = {
        {"*.jpg", ".*"},
        {"*.*", ".*.*"},
        {"holiday.bmp|*.gif", "holiday|.*"},
        {".EXIF", ""},
        {"a.Jpg.JPGb", "ab"},
        {".B.BMPMP", ""},  // a removal that joins a new occurrence
        {"+x", ".+x"},
        {"?x", ".?x"},
        {"abc", "abc"},
        {"a|+b|[|*]|\\|*", "a|.+b|[|*]|\\|*"},  // alternatives, not set members or escaped bars
        {".*", ".*"},
        // Every spelling goes, the longer first: ".jpeg" is not cut to "g" by ".jpe".
        {"*.jpeg|*.JPE|x.tiff|y.jfif|z.heif", ".*|.*|x|y|z"},
    };
    for (const Case& c : cases) {
        const QString once = NormalisedPattern(QString::fromLatin1(c.pattern));
        EXPECT_EQ(once, QString::fromLatin1(c.expected)) << c.pattern;
        // The dialog writes the normalised text back into its pattern box, so a second search
        // normalises it again. If that changed the text, the same search would drift from one run
        // to the next.
        EXPECT_EQ(NormalisedPattern(once), once) << c.pattern << ": repeating changes nothing";
    }
}

class FindDialogTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on an empty root.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
    }

    QString PathOf(const QString& relative) const { return root + u'/' + relative; }

    // Creates the parent folders first, because writing a file does not. The file holds a single
    // byte and is no real picture, so the searches can only go by names. A failed ASSERT leaves
    // this helper, not the calling test.
    void Touch(const QString& relative) {
        const QString path = PathOf(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(test::WriteBytes(path, "x"));
    }

    // The tree most searches run over.
    void MakeTree() {
        // Seven pictures lie directly in the root, two more below sub, and notes.txt must never be
        // listed; the counts of 7 in the tests come from here. ABC.bmp and abc.bmp are separate
        // files only on a case-sensitive file system; elsewhere they would merge and the count
        // would drop to 6.
        for (const char* name : {"123abc456.wmf", "a.b.jpg", "ABC.bmp", "abc.bmp", "abc.jpeg", "notes.txt", "scan.exif",
                                 "xabcx.GIF", "sub/deeper/z.tif", "sub/inner_abc.png"})
            Touch(QString::fromLatin1(name));
    }

    // Sets the folder before showing the dialog, so the path box can open with it. The wait
    // matters because initialisation may finish only after show() returns. A timeout is recorded
    // as a failure, but the dialog is still returned.
    std::unique_ptr<CFileFindDlg> Open(const QString& searchPath) {
        auto dialog = std::make_unique<CFileFindDlg>(services.platform);
        dialog->searchPath = searchPath;
        dialog->show();
        EXPECT_TRUE(test::WaitUntil([&] { return dialog->isVisible() && dialog->IsInitialised(); }));
        return dialog;
    }

    // The cast is unchecked, so the id must name a line edit. The text replaces what was in the
    // box.
    static void Type(CFileFindDlg& dialog, int id, const QString& text) {
        static_cast<QLineEdit*>(dialog.Control(id))->setText(text);
    }
    // click() runs the connected handlers before it returns, so a search started this way is over
    // on the next line. On a check box it flips the state, and a disabled button ignores it.
    static void Click(CFileFindDlg& dialog, int id) { static_cast<QAbstractButton*>(dialog.Control(id))->click(); }

    // The list's entries below the fixture folder, in list order.
    QStringList Hits(const CFileFindDlg& dialog) const {
        // Only the fixture's own prefix is cut. An entry from elsewhere keeps its full path and so
        // shows up in a failed comparison.
        QStringList hits;
        for (int i = 0; i < dialog.ResultList()->count(); ++i) {
            QString text = dialog.ResultList()->item(i)->text();
            if (text.startsWith(root + u'/')) text.remove(0, root.size() + 1);
            hits << text;
        }
        return hits;
    }
    // Counts the ticks in the list itself, which gives the tests a figure independent of the
    // status line.
    static int CheckedCount(const CFileFindDlg& dialog) {
        int checked = 0;
        for (int i = 0; i < dialog.ResultList()->count(); ++i)
            if (dialog.ResultList()->item(i)->checkState() == Qt::Checked) ++checked;
        return checked;
    }

    // Shared by every dialog a test opens: recorded messages add up across them, and a placement
    // stored by one is there for the next. The dialogs are locals of the test bodies and so are
    // gone before this member is destroyed.
    test::TestPlatform services;
    // Removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
};

TEST_F(FindDialogTest, OpensReadyWithDefaults) {
    auto dialog = Open(root);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("VTL - Find picture files"));
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Ready"));
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(CFileFindDlg::IDC_SEARCH_PATH))->text(), root);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(CFileFindDlg::IDC_PATTERN))->text(), QStringLiteral(".*"));
    // Counts through the ids, so the extension boxes must keep consecutive ids from IDC_EXT_BMP to
    // IDC_EXT_EXIF.
    for (int id = CFileFindDlg::IDC_EXT_BMP; id <= CFileFindDlg::IDC_EXT_EXIF; ++id)
        EXPECT_TRUE(static_cast<QCheckBox*>(dialog->Control(id))->isChecked()) << id;
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog->Control(CFileFindDlg::IDC_SEEK_SUB_DIRS))->isChecked());
    // Being the default button is what lets Enter start a search from the pattern box.
    EXPECT_TRUE(static_cast<QPushButton*>(dialog->Control(CFileFindDlg::IDC_SEARCH))->isDefault());
}

TEST_F(FindDialogTest, SearchListsMatchingPicturesInOrderAllChecked) {
    MakeTree();
    struct Case {
        const char* pattern;
        bool subFolders;
        // Control id of the box to untick. The expected hits show its reach: without 1037 both
        // a.b.jpg and abc.jpeg vanish, so one box governs both spellings.
        int uncheckedBox;  // 0 = every extension wanted
        QStringList hits;
        const char* shownPattern;
    };
    // List order as well as content: ABC.bmp stands before abc.bmp, and a folder named sub would
    // fall between scan.exif and xabcx.GIF.
    const QStringList rootPictures{"123abc456.wmf", "a.b.jpg",   "ABC.bmp",  "abc.bmp",
                                   "abc.jpeg",      "scan.exif", "xabcx.GIF"};
    const Case cases[] = {
        // Case-sensitive titles; ".jpeg" is a spelling of JPEG, ".txt" is never a picture.
        {"abc", false, 0, {"123abc456.wmf", "abc.bmp", "abc.jpeg", "xabcx.GIF"}, "abc"},
        // The title is the name without its last extension.
        {"b$", false, 0, {"a.b.jpg"}, "b$"},
        // Sub-folder hits come where the sub-folder is met.
        {".*",
         true,
         0,
         {"123abc456.wmf", "a.b.jpg", "ABC.bmp", "abc.bmp", "abc.jpeg", "scan.exif", "sub/deeper/z.tif",
          "sub/inner_abc.png", "xabcx.GIF"},
         ".*"},
        // An extension in the pattern is dropped; the boxes alone choose the types.
        {"*.jpg", false, 0, rootPictures, ".*"},
        {"", false, 0, rootPictures, ".*.*"},
        {".*", false, 1036, {"123abc456.wmf", "a.b.jpg", "abc.jpeg", "scan.exif", "xabcx.GIF"}, ".*"},
        {"abc", true, 1039, {"123abc456.wmf", "abc.bmp", "abc.jpeg", "xabcx.GIF"}, "abc"},
        {".*", false, 1037, {"123abc456.wmf", "ABC.bmp", "abc.bmp", "scan.exif", "xabcx.GIF"}, ".*"},
    };
    // Each case opens a new dialog, so hits of one case cannot add to the next and no duplicate
    // question comes up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto dialog = Open(root);
        Type(*dialog, CFileFindDlg::IDC_PATTERN, QString::fromLatin1(c.pattern));
        // Click only flips a box, so these two lines rely on the opening state: sub-folders off,
        // every extension on.
        if (c.subFolders) Click(*dialog, CFileFindDlg::IDC_SEEK_SUB_DIRS);
        if (c.uncheckedBox) Click(*dialog, c.uncheckedBox);
        Click(*dialog, CFileFindDlg::IDC_SEARCH);

        EXPECT_EQ(Hits(*dialog), c.hits);
        EXPECT_EQ(CheckedCount(*dialog), c.hits.size());
        // arg() fills both %1 markers with the one number, so seven hits read "7 selected of 7
        // files ". The space at the end belongs to the expected text.
        EXPECT_EQ(dialog->StatusText(), QStringLiteral("%1 selected of %1 files ").arg(c.hits.size()));
        EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(CFileFindDlg::IDC_PATTERN))->text(),
                  QString::fromLatin1(c.shownPattern));
        EXPECT_TRUE(services.prompts.messages.empty());
    }
}

TEST_F(FindDialogTest, AllNoneAndLoadHandOverOnlyCheckedPaths) {
    MakeTree();
    // The doubled separator at the end must show neither in the listed paths nor in the folder
    // handed back.
    auto dialog = Open(root + QStringLiteral("//"));
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    ASSERT_EQ(dialog->ResultList()->count(), 7);

    Click(*dialog, CFileFindDlg::IDC_SELECT_NONE);
    EXPECT_EQ(CheckedCount(*dialog), 0);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("0 selected of 7 files "));
    Click(*dialog, CFileFindDlg::IDC_SELECT_ALL);
    EXPECT_EQ(CheckedCount(*dialog), 7);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("7 selected of 7 files "));

    Click(*dialog, CFileFindDlg::IDC_SELECT_NONE);
    // Rows 1 and 5 are a.b.jpg and scan.exif in the list order, which is why exactly these two
    // paths are expected after OK.
    dialog->ResultList()->item(1)->setCheckState(Qt::Checked);
    dialog->ResultList()->item(5)->setCheckState(Qt::Checked);
    dialog->ResultList()->setCurrentRow(2);  // the counts follow a selection change
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("2 selected of 7 files "));

    // The box starts unticked, so one click turns it on and addToSlideShow must come back true.
    Click(*dialog, CFileFindDlg::IDC_ADD_TO_SHOW);
    Click(*dialog, CFileFindDlg::IDOK);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles, QStringList({PathOf("a.b.jpg"), PathOf("scan.exif")}));
    EXPECT_TRUE(dialog->addToSlideShow);
    EXPECT_EQ(dialog->searchPath, root) << "trailing separators are removed";
    EXPECT_TRUE(services.prompts.messages.empty());
}

// A search that takes long (a pattern hard for the matcher over long titles) keeps the dialog
// alive: its status line shows the folder being searched, and Cancel ends the search at once
// without closing the dialog.
TEST_F(FindDialogTest, ASearchShowsItsFolderAndCancelEndsIt) {
    // The titles contain no b, so the pattern ending in [b] fails on each one only after heavy
    // backtracking. The files lie in sub so that the status line has to move on from the root
    // before the watcher acts.
    for (int i = 0; i < 20; ++i) Touch(QStringLiteral("sub/%1%2.png").arg(QString(200, 'a')).arg(i));
    auto dialog = Open(root);
    static_cast<QCheckBox*>(dialog->Control(CFileFindDlg::IDC_SEEK_SUB_DIRS))->setChecked(true);
    static_cast<QLineEdit*>(dialog->Control(CFileFindDlg::IDC_PATTERN))->setText(QString(".*").repeated(50) + "[b]");

    // Cancel once the status line names the sub-folder.
    QElapsedTimer clock;
    // -1 means Cancel has not been clicked yet; afterwards it holds the time of the click.
    qint64 cancelledAt = -1;
    QTimer watcher;
    // An interval of 0 fires each time events are processed, so the watcher gets a turn only if
    // the running search lets events through.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Acts once. A second click could arrive after the search has ended, where Cancel applies
        // to the dialog itself and would close it.
        if (cancelledAt >= 0 || dialog->StatusText() != "Searching...  " + PathOf("sub")) return;
        cancelledAt = clock.elapsed();
        Click(*dialog, CFileFindDlg::IDCANCEL);
    });
    watcher.start();
    // Has to start before the search, since the watcher reads the clock from inside the Click
    // below.
    clock.start();
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    // Click returns only when the search has ended, so this is the end time, and the difference
    // from cancelledAt is how long Cancel took to work.
    const qint64 ended = clock.elapsed();
    watcher.stop();

    // Fatal, because with cancelledAt still at -1 the difference below would measure nothing.
    ASSERT_GE(cancelledAt, 0) << "the search ran without the status line showing the sub-folder";
    RecordProperty("CancelToEndMs", static_cast<int>(ended - cancelledAt));
    EXPECT_LT(ended - cancelledAt, 100) << "the search ran on " << ended - cancelledAt << " ms after Cancel";
    EXPECT_EQ(dialog->StatusText(), " Search cancelled ");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST_F(FindDialogTest, RepeatedSearchAsksAboutDuplicatesAndClearStartsAfresh) {
    MakeTree();
    auto dialog = Open(root);
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    ASSERT_EQ(dialog->ResultList()->count(), 7);
    const QString status = dialog->StatusText();

    // Enter runs the search too; without a change it asks first, and No leaves everything as it was.
    QTest::keyClick(dialog->Control(CFileFindDlg::IDC_PATTERN), Qt::Key_Return);
    // No answer was queued for this question, and the unchanged count and status below show that
    // it was taken as No.
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    EXPECT_EQ(services.prompts.messages[0].text,
              QStringLiteral("This search will generate the same result as preview search \nand will generate "
                             "duplicated files in the file list! \n\nDo you want to continue search any way?"));
    EXPECT_EQ(services.prompts.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(services.prompts.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(dialog->ResultList()->count(), 7);
    EXPECT_EQ(dialog->StatusText(), status);

    // Queued before the click, because the question is asked and answered inside it.
    services.prompts.answers.push_back(MessageAnswer::Yes);
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    EXPECT_EQ(dialog->ResultList()->count(), 14) << "hits are appended";

    Click(*dialog, CFileFindDlg::IDC_CLEAR);
    EXPECT_EQ(dialog->ResultList()->count(), 0);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("0 selected of 0 files "));
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    // The two are the question after Enter and the one answered Yes; the search after Clear adds
    // none.
    EXPECT_EQ(services.prompts.messages.size(), 2u) << "no question after clearing";
    EXPECT_EQ(dialog->ResultList()->count(), 7);
}

TEST_F(FindDialogTest, BadFolderIsReportedAndNothingSearched) {
    MakeTree();
    struct Case {
        QString path;
        const char* message;
    };
    const Case cases[] = {
        {QString(), "You must give a serch path!"},
        {PathOf("missing"), "The path is not valid!"},
        {PathOf("abc.bmp"), "The path is not valid!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The platform outlives each dialog, so without this the second case would still count the
        // first case's message.
        services.prompts.messages.clear();
        auto dialog = Open(c.path);
        Click(*dialog, CFileFindDlg::IDC_SEARCH);
        ASSERT_EQ(services.prompts.messages.size(), 1u);
        EXPECT_EQ(services.prompts.messages[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(services.prompts.messages[0].icon, MessageIcon::Information);
        EXPECT_EQ(dialog->ResultList()->count(), 0);
    }
}

TEST_F(FindDialogTest, PatternThatDoesNotCompileFailsOnlyWhenAPictureIsMet) {
    MakeTree();
    // A folder with a file but no picture: the unfinished set "[abc" is never put to use there,
    // and the search ends normally.
    Touch(QStringLiteral("plain/readme.txt"));

    auto dialog = Open(PathOf("plain"));
    Type(*dialog, CFileFindDlg::IDC_PATTERN, QStringLiteral("[abc"));
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("0 selected of 0 files ")) << "no picture, no failure";

    // Open runs before the assignment drops the old dialog, so for a moment both exist.
    dialog = Open(root);
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    ASSERT_EQ(dialog->ResultList()->count(), 7);
    Type(*dialog, CFileFindDlg::IDC_PATTERN, QStringLiteral("[abc"));
    // The changed pattern makes this a different search, so it fails without the duplicate
    // question first; the empty message list below depends on that.
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral(" Search faild! "));
    EXPECT_EQ(dialog->ResultList()->count(), 7) << "earlier hits stay";
    EXPECT_TRUE(services.prompts.messages.empty());
}

TEST_F(FindDialogTest, SymbolicLinkLoopIsSearchedOnce) {
    Touch(QStringLiteral("a/x.png"));
    // QFile::link is called on the target and takes the name of the link second. With both links
    // followed blindly, x.png would also appear as a/back/a/x.png and link/x.png, and the loop
    // through back would have no end.
    ASSERT_TRUE(QFile::link(root, PathOf("a/back")));       // leads back to the top
    ASSERT_TRUE(QFile::link(PathOf("a"), PathOf("link")));  // a second way into a/

    auto dialog = Open(root);
    Click(*dialog, CFileFindDlg::IDC_SEEK_SUB_DIRS);
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    EXPECT_EQ(Hits(*dialog), QStringList{"a/x.png"});
}

TEST_F(FindDialogTest, CancelAsksOnlyWhenThereAreResults) {
    MakeTree();
    auto dialog = Open(root);
    Click(*dialog, CFileFindDlg::IDCANCEL);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(services.prompts.messages.empty());

    dialog = Open(root);
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    // Escape must take the same path as the Cancel button, question included; otherwise a key
    // press could throw results away unasked.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    ASSERT_EQ(services.prompts.texts(), QStringList{"Do you want to cancel the search result!"});
    EXPECT_TRUE(dialog->isVisible()) << "No keeps the dialog open";
    services.prompts.answers.push_back(MessageAnswer::Yes);
    Click(*dialog, CFileFindDlg::IDCANCEL);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(FindDialogTest, HelpShowsTheWholeText) {
    auto dialog = Open(root);
    Click(*dialog, CFileFindDlg::IDC_HELP);
    ASSERT_EQ(services.prompts.messages.size(), 1u);
    const QString text = services.prompts.messages[0].text;
    EXPECT_EQ(services.prompts.messages[0].caption, QStringLiteral("VTL - File search - Help"));
    // The exact length and line count catch a truncated text. Any change to the help text needs
    // both numbers brought up to date.
    EXPECT_EQ(text.size(), 1819);
    EXPECT_EQ(text.count(u'\n'), 26);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Regular Expressions special characters \n\nCharacter  Description \n")));
    EXPECT_TRUE(text.contains(QString(115, u'-') + u'\n'));
    EXPECT_TRUE(text.endsWith(QStringLiteral("123abc456.wmf and so on... \n")));
}

TEST_F(FindDialogTest, BrowseSetsTheFolder) {
    Touch(QStringLiteral("sub/x.png"));
    // Takes the place of the user in the folder dialog. It serves one Browse only, so the second
    // one below finds no handler and counts as cancelled.
    services.prompts.dialogHandlers.push_back([&](QDialog& box) {
        auto& folders = static_cast<QFileDialog&>(box);
        EXPECT_EQ(folders.windowTitle(), QStringLiteral("Select output folder"));
        folders.setDirectory(PathOf("sub"));
        folders.selectFile(PathOf("sub"));
        return int(QDialog::Accepted);
    });
    auto dialog = Open(root);
    // A search runs before browsing, so newSearch is checked on a dialog that has already searched
    // and not on a fresh one.
    Click(*dialog, CFileFindDlg::IDC_SEARCH);
    Click(*dialog, CFileFindDlg::IDC_BROWSE);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(CFileFindDlg::IDC_SEARCH_PATH))->text(), PathOf("sub"));
    EXPECT_TRUE(dialog->newSearch);

    Click(*dialog, CFileFindDlg::IDC_BROWSE);  // cancelled: nothing changes
    EXPECT_EQ(dialog->searchPath, PathOf("sub"));
}

TEST_F(FindDialogTest, ResizeKeepsLayoutAndReopeningRestoresPlacement) {
    // Lives outside the block because the first dialog is destroyed at its end and the reopened
    // one is compared with this rectangle.
    QRect moved;
    {
        auto dialog = Open(root);
        const QRect opened = dialog->geometry();
        const QRect listBefore = dialog->ResultList()->geometry();
        // Position and size both change, by different amounts, so restoring only one of them, or
        // mixing up the axes, would be noticed.
        moved = QRect(opened.topLeft() + QPoint(7, 5), opened.size() + QSize(60, 40));
        dialog->setGeometry(moved);
        ASSERT_TRUE(test::WaitUntil([&] { return dialog->geometry() == moved; }));

        // The list takes up the whole growth of the window, 60 across and 40 down.
        EXPECT_EQ(dialog->ResultList()->geometry().size(), listBefore.size() + QSize(60, 40));
        for (int id : {CFileFindDlg::IDOK, CFileFindDlg::IDCANCEL}) {
            const QRect button = dialog->Control(id)->geometry();
            // 10 pixels inside the window rectangle, frame included.
            const QRect frame = dialog->frameGeometry();
            // The button's position is relative to the window's inner area while the frame is in
            // screen coordinates; subtracting moved.x() converts it. Without a border the right
            // edge lies at moved.width() minus the margin, and a right border of 4 pixels moves it
            // 4 further. x() + width() is used because QRect::right() is one less.
            EXPECT_EQ(button.x() + button.width(),
                      frame.x() + frame.width() - moved.x() - CFileFindDlg::ButtonRightMargin)
                << id;
        }
        EXPECT_EQ(dialog->StatusBar()->geometry(), QRect(0, moved.height() - 25, moved.width(), 25));
    }
    ASSERT_NE(services.profile.Find(Section, FindPlacement), nullptr);

    auto reopened = Open(root);
    EXPECT_EQ(reopened->geometry(), moved);
}

TEST_F(FindDialogTest, RunnerOpensOnTheFolderAndHandsBackTheChoice) {
    MakeTree();
    // Replaces the modal run of the dialog: the handler shows it, works it and returns its result,
    // which the runner then sees as the outcome.
    services.prompts.dialogHandlers.push_back([&](QDialog& box) {
        auto& dialog = static_cast<CFileFindDlg&>(box);
        dialog.show();
        EXPECT_TRUE(test::WaitUntil([&] { return dialog.IsInitialised(); }));
        EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(CFileFindDlg::IDC_SEARCH_PATH))->text(), root);
        Type(dialog, CFileFindDlg::IDC_PATTERN, QStringLiteral("abc"));
        Click(dialog, CFileFindDlg::IDC_SEARCH);
        Click(dialog, CFileFindDlg::IDOK);
        return dialog.result();
    });
    FileFindRunner runner(services.platform, nullptr);
    QString searchPath = root;
    // Starts as true although the box is left unticked, so the false expected below proves that
    // the runner writes the value back.
    bool add = true;
    QStringList files;
    ASSERT_TRUE(runner.Run(searchPath, add, files));
    EXPECT_EQ(files,
              QStringList({PathOf("123abc456.wmf"), PathOf("abc.bmp"), PathOf("abc.jpeg"), PathOf("xabcx.GIF")}));
    EXPECT_FALSE(add);
    EXPECT_EQ(searchPath, root);

    // No handler: the dialog is cancelled and the caller's values stay.
    files.clear();
    EXPECT_FALSE(runner.Run(searchPath, add, files));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(searchPath, root);
}

TEST(KeepNonTopmost, ShowsAnOrdinaryWindowWhereItWas) {
    QWidget window(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    window.setGeometry(40, 50, 200, 100);
    window.show();
    ASSERT_TRUE(test::WaitUntil([&] { return window.isVisible(); }));
    // Read after the window is shown, since a window manager may place it elsewhere than asked.
    const QRect before = window.geometry();

    KeepNonTopmost(window);
    // The widget and its native window keep flags of their own, so both are checked. Changing a
    // shown widget's window flags normally hides it, which is why visibility and position are
    // checked as well.
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
}

}  // namespace
}  // namespace vantrel
