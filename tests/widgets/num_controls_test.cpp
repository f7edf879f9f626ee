/*
 * Exercises a numeric line edit on its own, then a spin control that drives such an edit as its
 * buddy. The edit tests go from classifying text and choosing a format, through setting and
 * reading values, to real key events on a shown widget. The spin tests pair both widgets and check
 * the result mostly in the edit's text, since that is where a step ends up. Two pieces of state in
 * the edit shape many expected strings: its range, and the largest number of decimals met so far.
 * For that reason the table-driven tests build new widgets for each row.
 */
#include "widgets/num_edit.h"
#include "widgets/num_spin_ctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace vantrel {
namespace {

// lowest() is the most negative float, whereas min() would be the smallest positive normal one and
// would put the "-3.5" row out of range.
constexpr float kLowest = std::numeric_limits<float>::lowest();
constexpr float kHighest = std::numeric_limits<float>::max();

struct CheckCase {
    const char* text;
    float min, max;
    CNumEdit::TextStatus status;
};

TEST(NumEdit, CheckTextClassifiesNumbersRangesAndRubbish) {
    // Kept in a named string because the table stores only its c_str() pointer, which must stay
    // valid until the loop has ended.
    const std::string longTail = "5 " + std::string(400, 'x');  // longer than any word buffer
    const CheckCase cases[] = {
        {"5", 1, 99, CNumEdit::kValid},
        {"1", 1, 99, CNumEdit::kValid},
        {"99", 1, 99, CNumEdit::kValid},
        {"  42 ", 1, 99, CNumEdit::kValid},
        {"+7", 1, 99, CNumEdit::kValid},
        {"5.", 1, 99, CNumEdit::kValid},
        {"2.5e1", 1, 99, CNumEdit::kValid},
        {"0", 1, 99, CNumEdit::kOutOfRange},
        {"0.999", 1, 99, CNumEdit::kOutOfRange},
        {"99.01", 1, 99, CNumEdit::kOutOfRange},
        {"-5", 1, 99, CNumEdit::kOutOfRange},
        {"1E2", 1, 99, CNumEdit::kOutOfRange},
        {"nan", 1, 99, CNumEdit::kOutOfRange},
        {"1e39", kLowest, kHighest, CNumEdit::kOutOfRange},  // beyond a float
        {"-3.5", kLowest, kHighest, CNumEdit::kValid},
        {"", 1, 99, CNumEdit::kNotANumber},
        {"   ", 1, 99, CNumEdit::kNotANumber},
        {"a", 1, 99, CNumEdit::kNotANumber},
        {"12a", 1, 99, CNumEdit::kNotANumber},
        {"1 2", 1, 99, CNumEdit::kNotANumber},
        {"1,5", 1, 99, CNumEdit::kNotANumber},
        {"--", 1, 99, CNumEdit::kNotANumber},
        {"+-", 1, 99, CNumEdit::kNotANumber},
        {longTail.c_str(), 1, 99, CNumEdit::kNotANumber},
        {"-", 1, 99, CNumEdit::kSignOnly},
        {"+", 1, 99, CNumEdit::kSignOnly},
    };
    for (const auto& c : cases) {
        CNumEdit edit;
        edit.SetRange(c.min, c.max);
        EXPECT_EQ(edit.CheckText(QString::fromLatin1(c.text)), c.status) << '"' << c.text << '"';
    }
    // A number with more after an embedded NUL is not a number, although a C scan stops there.
    CNumEdit edit;
    // The explicit length 5 keeps the NUL and the three letters in the QString; without it the
    // conversion would stop at the NUL and the text would be a plain "5".
    EXPECT_EQ(edit.CheckText(QString::fromUtf16(u"5\0abc", 5)), CNumEdit::kNotANumber);
}

struct FormatCase {
    float shownBefore;  // NaN: nothing shown before
    float value;
    const char* format;
};

// The expected precision is the number of characters after the point in the value's short text
// form, or the remembered count if that is larger. So "1.5E+10" gives 5 for "5E+10", and
// "-1.25E-07" gives 6 for "25E-07". A text with no point adds none.
TEST(NumEdit, MakeFormatKeepsTheMostDecimalsSeen) {
    const float none = std::nanf("");
    const FormatCase cases[] = {
        {none, 3.0f, "%.0f"},        {none, 2.5f, "%.1f"}, {2.5f, 3.0f, "%.1f"},  // decimals only grow
        {0.125f, 2.5f, "%.3f"},                                                   //
        {none, 100000.0f, "%.0f"},                                                // "100000"
        {none, 1e10f, "%.0f"},                                                    // "1E+10": no point
        {none, 1.5e10f, "%.5f"},      // "1.5E+10": the exponent counts as decimals
        {none, 0.000123f, "%.6f"},    // "0.000123"
        {none, -1.25e-7f, "%.6f"},    // "-1.25E-07"
        {none, 1.0f / 3.0f, "%.6f"},  // "0.333333"
    };
    for (const auto& c : cases) {
        CNumEdit edit;
        // The first call is made only for its side effect of raising the remembered decimals; its
        // returned format is not needed.
        if (!std::isnan(c.shownBefore)) edit.MakeFormat(c.shownBefore);
        EXPECT_EQ(edit.MakeFormat(c.value).toStdString(), c.format) << c.value;
    }
}

TEST(NumEdit, SetValueRefusesValuesOutsideTheRangeAndFormatsTheRest) {
    CNumEdit edit;
    edit.SetRange(1, 99);
    // Fatal on failure, because the refusals below are judged by this 5 still being shown.
    ASSERT_TRUE(edit.SetValue(5));
    EXPECT_EQ(edit.text(), "5");
    EXPECT_FALSE(edit.SetValue(150));
    EXPECT_FALSE(edit.SetValue(0.5f));
    EXPECT_FALSE(edit.SetValue(std::nanf("")));
    EXPECT_EQ(edit.text(), "5");
    EXPECT_TRUE(edit.SetValue(99));
    EXPECT_TRUE(edit.SetValue(2.5f));
    EXPECT_EQ(edit.text(), "2.5");
    // 3 appears as "3.0" because the 2.5 before it raised the decimals to one, and a whole number
    // does not lower them again.
    EXPECT_TRUE(edit.SetValue(3));
    EXPECT_EQ(edit.text(), "3.0");
    EXPECT_FLOAT_EQ(edit.GetValue(), 3.0f);

    // The range changes without touching the text; a text outside it reads as the lowest value.
    edit.SetRange(10, 20);
    EXPECT_EQ(edit.text(), "3.0");
    EXPECT_FLOAT_EQ(edit.GetValue(), 10.0f);
    edit.setText(QStringLiteral("abc"));
    EXPECT_FLOAT_EQ(edit.GetValue(), 10.0f);
}

TEST(NumEdit, ReadsAndWritesNumbersWithAPointWhateverTheUserLocale) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    // Copied into a string at once, since a later setlocale call may overwrite the buffer behind
    // the returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    // The short-circuit stops at the first locale that can be set, so later names are not tried
    // and cannot replace it.
    for (const char* name : commaLocales) switched = switched || std::setlocale(LC_NUMERIC, name) != nullptr;
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma on this machine";
    CNumEdit edit;
    // Results are only collected while the comma locale is active and are checked after it is
    // restored, so a failed check cannot leave the process in that locale.
    const bool set = edit.SetValue(2.5f);
    const QString shown = edit.text();
    const auto status = edit.CheckText(QStringLiteral("1.5"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(set);
    EXPECT_EQ(shown, "2.5");
    EXPECT_EQ(status, CNumEdit::kValid);
}

// An edit of range 1..99 showing "5", with the keyboard focus and the caret at the end.
class NumEditTyping : public ::testing::Test {
protected:
    void SetUp() override {
        edit.SetRange(1, 99);
        edit.SetValue(5);
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        // Moves the caret without selecting, so that typed characters are appended to the "5" and
        // do not replace it.
        edit.end(false);
    }
    CNumEdit edit;
};

TEST_F(NumEditTyping, AnInvalidCharacterBringsBackTheValueSelected) {
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(edit.text(), "5");
    EXPECT_EQ(edit.selectedText(), "5");

    // Drops the selection left by the rejected key; otherwise the 0 would replace the 5 instead of
    // making 50.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_0);
    EXPECT_EQ(edit.text(), "50");
    EXPECT_FALSE(edit.hasSelectedText());

    // Replacing everything by "0" leaves the range: the previous value comes back.
    edit.selectAll();
    // The value that returns is the last accepted one, 50, not the 5 the fixture began with.
    QTest::keyClick(&edit, Qt::Key_0);
    EXPECT_EQ(edit.text(), "50");
    EXPECT_EQ(edit.selectedText(), "50");
}

TEST_F(NumEditTyping, TheTextCannotBeEmptiedByKeys) {
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "5");
    // Delete removes what follows the caret, so the caret must stand before the only digit for the
    // key to threaten it.
    edit.home(false);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "5");
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);  // cut
    EXPECT_EQ(edit.text(), "5");
}

TEST_F(NumEditTyping, SpacesAreIgnoredAnywhere) {
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Space);
    EXPECT_EQ(edit.text(), "5");
    EXPECT_EQ(edit.cursorPosition(), 0);
    edit.end(false);
    QTest::keyClicks(&edit, QStringLiteral(" 1 "));
    EXPECT_EQ(edit.text(), "51");
}

TEST_F(NumEditTyping, ASignAloneIsAcceptedAndReadsAsTheLowestValue) {
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Minus);
    EXPECT_EQ(edit.text(), "-");
    EXPECT_FLOAT_EQ(edit.GetValue(), 1.0f);
    // The lone sign reads as 1, the lower end of the range, so one step up gives 1 + 1 = 2.
    edit.ChangeBy(1);  // a step starts from the lowest value
    EXPECT_EQ(edit.text(), "2");
}

TEST_F(NumEditTyping, TypedDecimalsWidenLaterValues) {
    // Each key is checked as it arrives, so this also needs the intermediate "5." to be accepted
    // as a number.
    QTest::keyClicks(&edit, QStringLiteral(".25"));
    EXPECT_EQ(edit.text(), "5.25");
    EXPECT_EQ(edit.GetDecimals(), 2);
    edit.SetValue(7);
    EXPECT_EQ(edit.text(), "7.00");
}

TEST_F(NumEditTyping, PastedTextIsCheckedToo) {
    QClipboard* clipboard = QApplication::clipboard();
    // The paste is refused as a whole: the leading 4 is not kept, and the earlier "5" returns.
    clipboard->setText(QStringLiteral("4x"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "5");
    clipboard->setText(QStringLiteral("42"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "42");
}

// A spin control with its buddy, set up the way the dialogs do.
struct SpinPair {
    // The buddy comes first because position and delta are served through it; with a plain line
    // edit as buddy both read as 0. The range precedes the value so that the value is set under
    // the limits of the test.
    SpinPair(float min, float max, float value, float delta) {
        spin.SetBuddy(&edit);
        spin.SetRange(min, max);
        spin.SetPos(value);
        spin.SetDelta(delta);
    }
    // Declared before the spin control, so it is destroyed after it and the buddy outlives its
    // user.
    CNumEdit edit;
    CNumSpinCtrl spin;
};

struct StepCase {
    float min, max, start, delta;
    int steps;  // positive: up, negative: down
    const char* shown;
};

// A step that would cross an end lands on it instead of being refused: from 0 by -2 in -5..5 the
// values are -2, -4, then -5 rather than -6. Likewise 99.5 plus 1 stops at 100, shown as "100.0"
// because the start value had one decimal.
TEST(NumSpinCtrl, StepsStopAtTheEndsOfTheRange) {
    const StepCase cases[] = {
        {1, 99, 99, 1, 3, "99"}, {1, 99, 1, 1, -3, "1"},         {1, 99, 98, 1, 5, "99"},    {0, 100, 3, 1, 1, "4"},
        {0, 100, 3, 1, -5, "0"}, {0, 100, 99.5f, 1, 2, "100.0"}, {0, 10, 1, 0.5f, 3, "2.5"}, {-5, 5, 0, 2, -4, "-5"},
    };
    for (const auto& c : cases) {
        SpinPair pair(c.min, c.max, c.start, c.delta);
        // Only the direction is passed in; the size of the step comes from the delta set in the
        // pair.
        for (int i = 0; i < std::abs(c.steps); ++i) pair.spin.OnDeltaPos(c.steps > 0 ? 1 : -1);
        EXPECT_EQ(pair.edit.text().toStdString(), c.shown)
            << c.min << ".." << c.max << " from " << c.start << " by " << c.steps << " x " << c.delta;
    }
}

TEST(NumSpinCtrl, ArrowsAndArrowKeysStepTheBuddy) {
    SpinPair pair(0, 100, 3, 1);
    EXPECT_EQ(pair.edit.text(), "3");
    // The buttons are looked up by object name, so renaming them in the control breaks this test.
    auto* up = pair.spin.findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = pair.spin.findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_TRUE(up && down);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(pair.edit.text(), "5");
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_FLOAT_EQ(pair.spin.GetPos(), 4.0f);

    QTest::keyClick(&pair.edit, Qt::Key_Up);  // not yet wanted
    EXPECT_EQ(pair.edit.text(), "4");
    // The keys go to the edit, not to the spin control, and move the value only after this call: 4
    // + 1 + 1 - 1 = 5.
    pair.spin.SetArrowKeys(true);
    QTest::keyClick(&pair.edit, Qt::Key_Up);
    QTest::keyClick(&pair.edit, Qt::Key_Up);
    QTest::keyClick(&pair.edit, Qt::Key_Down);
    EXPECT_EQ(pair.edit.text(), "5");
}

// The control's internal position must stay strictly between 0 and 1000 while the value runs past
// it, so that there is room to move either way. After 1500 steps up and 1200 down the value is
// 300, which shows that no step was lost.
TEST(NumSpinCtrl, KeepsSteppingFarBeyondItsOwnPositionRange) {
    SpinPair pair(0, 5000, 0, 1);
    for (int i = 0; i < 1500; ++i) {
        pair.spin.OnDeltaPos(1);
        ASSERT_GT(pair.spin.GetSpinPosition(), 0);
        ASSERT_LT(pair.spin.GetSpinPosition(), 1000);
    }
    EXPECT_EQ(pair.edit.text(), "1500");
    for (int i = 0; i < 1200; ++i) pair.spin.OnDeltaPos(-1);
    EXPECT_EQ(pair.edit.text(), "300");
    EXPECT_GT(pair.spin.GetSpinPosition(), 0);
}

TEST(NumSpinCtrl, ABuddyShowsZeroAndOnlyANumericBuddyIsServed) {
    CNumEdit edit;
    CNumSpinCtrl spin;
    spin.SetBuddy(&edit);
    EXPECT_EQ(spin.GetBuddy(), &edit);
    // Attaching the buddy is enough to show a zero; no position has been set yet.
    EXPECT_EQ(edit.text(), "0");
    spin.SetRange(1, 99);
    // Both start at a value that differs from the expected limits, so a call that wrote nothing
    // would fail the checks.
    float min = 0, max = 0;
    spin.GetRange(min, max);
    EXPECT_EQ(min, 1.0f);
    EXPECT_EQ(max, 99.0f);

    QLineEdit plain(QStringLiteral("7"));
    // The text "7" is a number, but what counts is the kind of widget: setters and steps leave a
    // plain line edit alone, and the getters return 0.
    spin.SetBuddy(&plain);
    spin.SetPos(5);
    spin.SetDelta(2);
    spin.OnDeltaPos(1);
    EXPECT_EQ(plain.text(), "7");
    EXPECT_EQ(spin.GetPos(), 0.0f);
    EXPECT_EQ(spin.GetDelta(), 0.0f);

    // A buddy that goes away is simply gone.
    auto gone = std::make_unique<CNumEdit>();
    spin.SetBuddy(gone.get());
    // The edit is destroyed without being detached first, so the control has to notice by itself;
    // the step that follows must then do nothing.
    gone.reset();
    EXPECT_EQ(spin.GetBuddy(), nullptr);
    spin.OnDeltaPos(1);
    EXPECT_EQ(spin.GetPos(), 0.0f);
}

}  // namespace
}  // namespace vantrel
