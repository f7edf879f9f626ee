/*
 * Runs one set of tests over two dialogs that offer the same nine-button placement grid, then
 * tests the caption field that only the picture text dialog has. A table of factories and
 * accessors lets each shared test build a dialog, write its public placement, show it, click child
 * widgets found by object name, and read the placement back. Setting the value before show()
 * matters, because the checked button is expected to reflect it once the dialog is visible. OK
 * writes the choice back, while Cancel and Escape leave the caller's value alone.
 */
#include "options/picture_text_dlg.h"
#include "options/text_placement_dlg.h"
#include "platform/dialog_units.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace vantrel {
namespace {

constexpr int FirstRadio = 1094;

// Object names are decimal ids, so positions 0 to 8 map to "1094" to "1102". The result is null
// when no such child exists.
QRadioButton* Radio(QDialog& dialog, int position) {
    return dialog.findChild<QRadioButton*>(QString::number(FirstRadio + position));
}

QPushButton* Button(QDialog& dialog, int id) { return dialog.findChild<QPushButton*>(QString::number(id)); }

// The position of the one checked button, -1 for none, -2 when several are checked.
int CheckedPosition(QDialog& dialog) {
    int checked = -1;
    for (int position = 0; position < 9; ++position) {
        if (!Radio(dialog, position)->isChecked()) continue;
        // A second checked button means the nine no longer exclude each other, which must not pass
        // for a valid position.
        if (checked != -1) return -2;
        checked = position;
    }
    return checked;
}

// Both dialogs share the grid; only their frames differ.
struct PlacementDialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // The cast to the concrete class holds only for a dialog built by make of the same row.
    // Returning a reference lets tests both set and read the dialog's own member.
    std::function<TextPlacement&(QDialog&)> placement;
    const char* title;
    // The size, columns and rows are in dialog units, not pixels; columns are left edges and rows
    // are top edges.
    QSize size;
    std::array<int, 3> columns;
    std::array<int, 3> rows;
};

const PlacementDialog Dialogs[] = {
    {"picture text",
     [] { return std::make_unique<CPictureTextDlg>(); },
     [](QDialog& d) -> TextPlacement& { return static_cast<CPictureTextDlg&>(d).placement; },
     "Picture text",
     QSize(270, 149),
     {82, 130, 178},
     {23, 54, 84}},
    {"text placement",
     [] { return std::make_unique<CTextPlacementDlg>(); },
     [](QDialog& d) -> TextPlacement& { return static_cast<CTextPlacementDlg&>(d).placement; },
     "Set text placement",
     QSize(133, 122),
     {14, 62, 110},
     {18, 49, 79}},
};

TEST(PlacementDialogs, TitleSizeAndGridInPlacementOrder) {
    for (const PlacementDialog& kind : Dialogs) {
        SCOPED_TRACE(kind.name);
        auto dialog = kind.make();
        // The conversion depends on the font, so it uses the dialog's own rather than fixed pixel
        // numbers.
        const DialogUnits units(dialog->font());
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(kind.title));
        EXPECT_EQ(dialog->size(), units.ToPixels(kind.size));
        EXPECT_EQ(kind.placement(*dialog), -1);
        for (int position = 0; position < 9; ++position) {
            QRadioButton* radio = Radio(*dialog, position);
            // Stops the test here, since the lines below dereference the pointer.
            ASSERT_NE(radio, nullptr) << position;
            EXPECT_TRUE(radio->text().isEmpty());
            // Positions run row by row: 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so in the picture
            // text dialog its button starts at (178, 54).
            const QRect expected = units.ToPixels(kind.columns[position % 3], kind.rows[position / 3], 9, 8);
            // mapTo gives coordinates relative to the dialog even if the button sits inside a
            // nested widget.
            EXPECT_EQ(QRect(radio->mapTo(dialog.get(), QPoint(0, 0)), radio->size()), expected) << position;
        }
    }
}

TEST(PlacementDialogs, OpenShowsThePlacementAndOkWithoutAClickKeepsIt) {
    // One dialog object for the whole sequence: reopening with a value outside 0..8 must clear the
    // button the run before left checked.
    struct Case {
        TextPlacement given;
        int checked;
        TextPlacement afterOk;
    };
    // The order matters: -1 follows 7, 9 follows 8 and -5 follows 4, so each empty grid comes
    // after a checked one. Out-of-range 9 and -5 come back as -1, not as given.
    const Case cases[] = {{7, 7, 7}, {-1, -1, -1}, {0, 0, 0}, {8, 8, 8}, {9, -1, -1}, {4, 4, 4}, {-5, -1, -1}};
    for (const PlacementDialog& kind : Dialogs) {
        SCOPED_TRACE(kind.name);
        auto dialog = kind.make();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.given);
            kind.placement(*dialog) = c.given;
            dialog->show();
            EXPECT_EQ(CheckedPosition(*dialog), c.checked);
            Button(*dialog, 1)->click();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(kind.placement(*dialog), c.afterOk);
        }
    }
}

TEST(PlacementDialogs, ClickedButtonGivesItsCodeOnOkOnly) {
    for (const PlacementDialog& kind : Dialogs) {
        SCOPED_TRACE(kind.name);
        for (int position = 0; position < 9; ++position) {
            auto dialog = kind.make();
            // Starts from a value other than the one clicked, so a dialog that ignored the click
            // would fail.
            kind.placement(*dialog) = position == 4 ? 0 : 4;
            dialog->show();
            Radio(*dialog, position)->click();
            EXPECT_EQ(CheckedPosition(*dialog), position);
            Button(*dialog, 1)->click();
            EXPECT_EQ(kind.placement(*dialog), position);
        }
        // Cancel, Escape: the caller's value stays.
        for (const bool escape : {false, true}) {
            auto dialog = kind.make();
            kind.placement(*dialog) = 2;
            dialog->show();
            Radio(*dialog, 6)->click();
            // Escape reaches QDialog's own key handling rather than the Cancel button, so both
            // ways out are covered.
            if (escape)
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
            else
                Button(*dialog, 2)->click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_EQ(kind.placement(*dialog), 2);
        }
    }
}

TEST(PictureTextDlg, CaptionTextRoundTripsAndCancelKeepsIt) {
    CPictureTextDlg dialog;
    dialog.text = QStringLiteral("Harbour at dusk");
    dialog.placement = 7;
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1089"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Harbour at dusk"));
    EXPECT_EQ(CheckedPosition(dialog), 7);

    // Typing and Return (OK is the default button).
    edit->selectAll();
    // With everything selected, the first key replaces the old caption instead of adding to it.
    QTest::keyClicks(edit, QStringLiteral("Old pier"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text, QStringLiteral("Old pier"));
    EXPECT_EQ(dialog.placement, 7);

    // A cleared caption is stored empty; the placement stays.
    dialog.show();
    // The edit pointer found earlier is still good, because the same dialog object is shown again.
    edit->clear();
    Button(dialog, 1)->click();
    EXPECT_TRUE(dialog.text.isEmpty());
    EXPECT_EQ(dialog.placement, 7);

    dialog.text = QStringLiteral("kept");
    dialog.show();
    // Both the caption and the grid are changed before Cancel, so neither may be written back.
    QTest::keyClicks(edit, QStringLiteral(" not this"));
    Radio(dialog, 0)->click();
    Button(dialog, 2)->click();
    EXPECT_EQ(dialog.text, QStringLiteral("kept"));
    EXPECT_EQ(dialog.placement, 7);
}

}  // namespace
}  // namespace vantrel
