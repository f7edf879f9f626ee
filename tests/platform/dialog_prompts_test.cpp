#include "platform/dialog_prompts.h"
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace vantrel {
namespace {

// The shape of the pointer the application forces now, if any.
std::optional<Qt::CursorShape> Forced() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (!cursor) return std::nullopt;
    return cursor->shape();
}

// A question and a dialog opened inside work that holds the wait cursor (twice, as commands nest)
// show the normal pointer while they wait for the user; the work's wait cursor comes back after.
TEST(DialogPrompts, DialogsWaitingForTheUserShowTheNormalPointer) {
    DialogPrompts prompts;
    QWidget owner;
    owner.show();
    const WaitCursor work;
    const WaitCursor nested;
    ASSERT_EQ(Forced(), Qt::WaitCursor);

    std::vector<std::optional<Qt::CursorShape>> seen;
    auto answerSoon = [&] {
        QTimer::singleShot(0, [&] {
            seen.push_back(Forced());
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
    };
    answerSoon();
    prompts.MessageBox(&owner, QStringLiteral("Do you realy want to exit?"), QString(), MessageButtons::YesNo,
                       MessageIcon::Question);
    EXPECT_EQ(Forced(), Qt::WaitCursor);

    QDialog dialog(&owner);
    answerSoon();
    prompts.Exec(dialog);
    EXPECT_EQ(Forced(), Qt::WaitCursor);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::nullopt);
    EXPECT_EQ(seen[1], std::nullopt);
}

// A message box without a caption is titled with the program's name alone.
TEST(DialogPrompts, AMessageBoxIsTitledWithTheProgramsNameAlone) {
    DialogPrompts prompts;
    QString title;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            modal->close();
        }
    });
    prompts.MessageBox(nullptr, QStringLiteral("Text"), QString(), MessageButtons::Ok, MessageIcon::None);
    EXPECT_EQ(title, QStringLiteral("Vantrel"));
}

// A help text in tab-aligned columns keeps each line whole: no line is broken to fit the box.
TEST(DialogPrompts, AColumnedTextKeepsItsLinesWhole) {
    DialogPrompts prompts;
    const QString line = QStringLiteral(
        "^ \t Beginning of the string. The expression \"^A\" will match an 'A' only at the beginning of the string.");
    int shownLines = 0;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("VTL - File search - Help"));
        const auto* label = modal->findChild<QLabel*>(QStringLiteral("text"));
        ASSERT_TRUE(label);
        const QFontMetrics metrics(label->font());
        const int flags = label->wordWrap() ? Qt::TextWordWrap | Qt::TextExpandTabs : Qt::TextExpandTabs;
        shownLines = metrics.boundingRect(label->contentsRect(), flags, label->text()).height() / metrics.lineSpacing();
        modal->close();
    });
    prompts.MessageBox(nullptr, line + u'\n' + line, QStringLiteral("VTL - File search - Help"), MessageButtons::Ok,
                       MessageIcon::None);
    EXPECT_EQ(shownLines, 2);
}

}  // namespace
}  // namespace vantrel
