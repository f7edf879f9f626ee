#include "acquisition/wait_dlg.h"
#include "support/recording_desktop.h"
#include "widgets/about_dlg.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantrel {
namespace {

// Every label shows its whole text: each line (after wrapping, where it wraps) fits the label's
// width, and all the lines fit its height, and the label lies inside its window.
void ExpectTextsWhole(const QWidget& window, const char* where) {
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        const QFontMetrics metrics(label->font());
        const QRect box = label->contentsRect();
        const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, box.width(), 100000), flags | Qt::AlignLeft, label->text());
        EXPECT_LE(needed.width(), box.width()) << where << ": \"" << label->text().toStdString() << "\" is cut";
        EXPECT_LE(needed.height(), box.height()) << where << ": \"" << label->text().toStdString() << "\" is cut";
        EXPECT_TRUE(window.rect().contains(label->geometry())) << where << ": " << label->text().toStdString();
    }
}

// The dialogs on a 96-dpi screen and with the font of a 192-dpi one (twice the pixels).
class FixedTexts : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        saved = QApplication::font();
        QFont font = saved;
        font.setPointSizeF(saved.pointSizeF() * GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(saved); }
    QFont saved;
};

TEST_P(FixedTexts, TheAboutBoxShowsEveryTextWhole) {
    RecordingDesktop desktop;
    CAboutDlg about(desktop);
    ExpectTextsWhole(about, "about box");
}

TEST_P(FixedTexts, TheWaitDialogShowsTheCountsAndTheMemoryFigureWhole) {
    CWaitDlg wait;
    wait.Create(nullptr, true);
    wait.SetProgress(12, 22325123, 123456);
    wait.Show(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wait.findChild<QLabel*>("status")->text().contains("Used mem"); }));
    ExpectTextsWhole(wait, "wait dialog");
    wait.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Dpi, FixedTexts, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace vantrel
