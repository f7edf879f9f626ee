/*
 * Checks the about box's fixed texts and the ways to leave it. Texts are read straight from the
 * dialog without showing it; the closing test runs the modal loop and acts from inside it through
 * timers. A RecordingDesktop takes the place of the real one and keeps the addresses it is asked
 * to open.
 */
#include "widgets/about_dlg.h"
#include "support/recording_desktop.h"
#include "widgets/icon_button.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Gathers label texts in one list, so that the checks depend on the wording and not on object
// names or positions.
QStringList Labels(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

TEST(AboutDlg, ShowsItsTextsLineByLine) {
    RecordingDesktop desktop;
    CAboutDlg about(desktop);
    EXPECT_EQ(about.windowTitle(), "About Vantrel");
    const QStringList labels = Labels(about);
    EXPECT_TRUE(labels.contains("Vantrel Version 1.3.5"));
    EXPECT_TRUE(labels.contains("About:"));
    EXPECT_TRUE(labels.contains(QString::fromUtf8("Hotkeys (shortcut\u00b4s):")));
    EXPECT_EQ(about.CloseButton()->text(), "Close");
    EXPECT_EQ(about.WebPageButton()->text(), "More info and  latest versions for download");

    const QTextDocument* text = about.AboutEdit()->document();
    EXPECT_TRUE(about.AboutEdit()->isReadOnly());
    // A text document has one block per line, empty lines included. Numbers start at 0, so block 1
    // is the blank second line and the last block is number 13.
    EXPECT_EQ(text->blockCount(), 14);
    EXPECT_EQ(text->findBlockByNumber(0).text(),
              "This is a pure Vantrel application. Created to fill my requirement on this type of program!");
    EXPECT_EQ(text->findBlockByNumber(1).text(), "");
    EXPECT_EQ(text->findBlockByNumber(3).text(),
              "  that contains all the pictures and even seek the sub-directorys for pictures!");
    EXPECT_EQ(text->lastBlock().text(), "* Mouse wheel support to switch between the pictures!");

    const QTextDocument* keys = about.HotkeysEdit()->document();
    EXPECT_TRUE(about.HotkeysEdit()->isReadOnly());
    EXPECT_EQ(keys->findBlockByNumber(2).text(), "Return\t\t\t Start/Stop slideshow.");
    EXPECT_EQ(keys->findBlockByNumber(12).text(), "\t\t\t the picture slide.");
    // The design's list, then the keys added beside it.
    const QString list = about.HotkeysEdit()->toPlainText();
    EXPECT_TRUE(list.contains("Alt+F4 \t\t\t Exit.\n\n"));
    // The tab after Q and 1 ties the match to a key's entry; a bare letter or digit could turn up
    // elsewhere in the list.
    for (const char* line : {"Home / End", "Shift+R", "Q \t", "1 \t"}) EXPECT_TRUE(list.contains(line)) << line;
}

TEST(AboutDlg, WebPageButtonOpensThePageAndCloseOrEscapeEnd) {
    RecordingDesktop desktop;
    CAboutDlg about(desktop);
    EXPECT_EQ(about.WebPageButton()->toolTip(), VANTREL_PRODUCT_URL);

    bool openAfterLink = false;
    // exec() blocks until the dialog ends, so the clicks are queued beforehand and run once its
    // event loop starts. Visibility is noted between the two clicks, to show that opening the page
    // does not close the box.
    QTimer::singleShot(0, &about, [&] {
        about.WebPageButton()->click();
        openAfterLink = about.isVisible();
        about.CloseButton()->click();
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_TRUE(openAfterLink);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl(VANTREL_PRODUCT_URL));

    QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key_Escape); });
    EXPECT_EQ(about.exec(), QDialog::Rejected);
    // The count is still the one from the first run: leaving with Escape opens nothing.
    EXPECT_EQ(desktop.opened.size(), 1u);
}

}  // namespace
}  // namespace vantrel
