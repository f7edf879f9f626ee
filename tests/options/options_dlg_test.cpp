/*
 * Drives COptionsDlg as a user would, finding its controls by number, and checks what ends up in
 * its fields and in the settings. Values travel from CVantrelSettings through CopyFrom into the
 * fields, and on show or FieldsToControls into the widgets; OK or ControlsToFields reads them
 * back, and CopyTo writes them out. A field changed while the dialog is open therefore needs
 * FieldsToControls before the widgets show it. Colour, font, file and child dialogs are answered
 * from queues in services.prompts, which a test must fill before it clicks the button.
 */
#include "options/options_dlg.h"
#include "options/text_placement_dlg.h"
#include "persistence/vantrel_settings.h"
#include "platform/dialog_units.h"
#include "platform/show_screen.h"
#include "support/test_platform.h"
#include "widgets/about_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vantrel {
namespace {

// The object name of a control is its id in decimal. A control of another class than Widget is not
// found either, so a lookup checks the kind of control too; a miss records a non-fatal failure and
// returns null.
template <typename Widget = QWidget>
Widget* Control(QWidget& dialog, int id) {
    auto* control = dialog.findChild<Widget*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Each test gets a new dialog with its own services. The services are declared first because the
// dialog is built from services.platform, and members are destroyed in reverse order, so the
// platform outlives the dialog.
class OptionsDlgTest : public ::testing::Test {
protected:
    void Click(int id) { Control<QAbstractButton>(dialog, id)->click(); }
    bool Checked(int id) { return Control<QAbstractButton>(dialog, id)->isChecked(); }

    test::TestPlatform services;
    COptionsDlg dialog{services.platform};
};

// Ties a check box to its caption and to the bool behind it; the member pointer lets one loop set
// and read each field as dialog.*row.field.
struct CheckRow {
    int id;
    const char* text;
    bool COptionsDlg::*field;
};

// Captions are compared character for character, with the ampersands that mark their access keys,
// so a caption changed in the dialog has to be changed here too.
const CheckRow CheckRows[] = {
    {1019, "Seek sub-&directories when loading new pictures", &COptionsDlg::SeekSubDirs},
    {1028, "S&tretch the Pictures to fit the screen", &COptionsDlg::StretchPics},
    {1036, ".BMP", &COptionsDlg::WantBMP},
    {1037, ".JPG and .JPEG", &COptionsDlg::WantJPG},
    {1038, ".GIF", &COptionsDlg::WantGIF},
    {1039, ".PNG", &COptionsDlg::WantPNG},
    {1040, ".ICO", &COptionsDlg::WantICO},
    {1041, ".TIF", &COptionsDlg::WantTIF},
    {1042, ".WMF", &COptionsDlg::WantWMF},
    {1043, ".EMF", &COptionsDlg::WantEMF},
    {1044, ".EXIF", &COptionsDlg::WantExif},
    {1110, ".WEBP", &COptionsDlg::WantWEBP},
    {1111, ".SVG", &COptionsDlg::WantSVG},
    {1112, ".HEIC", &COptionsDlg::WantHEIC},
    {1113, ".AVIF", &COptionsDlg::WantAVIF},
    {1114, ".JXL", &COptionsDlg::WantJXL},
    {1050, "Sort descending", &COptionsDlg::SortDesc},
    {1034, "Show confirmation dialog when e&xiting", &COptionsDlg::ExitQuestion},
    {1035, "Show the o&pen picture folder dialog on start", &COptionsDlg::ShowLoadOnStart},
    {1066, "Show the open slideshow &file dialog on start", &COptionsDlg::ShowOpenOnStart},
    {1088, "Show the \"Loading...\" text", &COptionsDlg::ShowLoadingText},
    {1077, "Use optimized back&gound painting", &COptionsDlg::UseOptBkgndPaint},
    {1081, "&Hide mousepointer when inactive in", &COptionsDlg::HideMouseOnInactive},
    {1082, "Auto &run slideshow on load", &COptionsDlg::AutoRunOnLoad},
    {1115, "Turn pictures upr&ight as the camera held them", &COptionsDlg::ExifOrientation},
};

TEST_F(OptionsDlgTest, EachCheckBoxShowsAndSetsOnlyItsOwnField) {
    dialog.show();
    for (const CheckRow& row : CheckRows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Control<QCheckBox>(dialog, row.id)->text(), QString::fromUtf8(row.text));

        // With exactly one field true, a box wired to the wrong field shows up as two mismatches:
        // its own box clear and another one checked.
        for (const CheckRow& other : CheckRows) dialog.*other.field = false;
        dialog.*row.field = true;
        dialog.FieldsToControls();
        for (const CheckRow& other : CheckRows) EXPECT_EQ(Checked(other.id), other.id == row.id) << other.id;

        Click(row.id);  // unchecks it; every box is clear now
        Click(row.id);
        // The fields get the opposite of what is expected, so each one must really be written by
        // ControlsToFields; a field that was skipped would keep its wrong value.
        for (const CheckRow& other : CheckRows) dialog.*other.field = other.id != row.id;
        dialog.ControlsToFields();
        for (const CheckRow& other : CheckRows) EXPECT_EQ(dialog.*other.field, other.id == row.id) << other.id;
    }
}

// A whole group shares one int, which holds the position of the checked button counted from 0, or
// -1 when none is checked.
struct RadioGroupRow {
    const char* name;
    int COptionsDlg::*field;
    std::vector<std::pair<int, const char*>> radios;  // in group order
};

// The position comes from the order of these lists, not from the ids: 1086 is the sixth sorting
// button and stands for 5, although its id does not follow 1049.
const RadioGroupRow RadioGroupRows[] = {
    {"sorting",
     &COptionsDlg::SortType,
     {{1045, "No sortering (original file sortering)"},
      {1046, "Sort by path name"},
      {1047, "Sort by file name"},
      {1048, "Sort by file date"},
      {1049, "Sort by file size"},
      {1086, "Sort random"}}},
    {"status display",
     &COptionsDlg::ShowFileState,
     {{1051, "Don\u00B4t display the filename"},
      {1052, "Display filename"},
      {1053, "Display path and filename "},
      {1096, "Display filename and facts"}}},
    {"memory loading",
     &COptionsDlg::LoadPicsToMem,
     {{1030, "No memory loading"},
      {1031, "Preload next picture"},
      {1032,
       "Load all pictures to memory at once \nThis will consume a lot of RAM memory and slow down the first "
       "loading but will increase the performance very much."}}},
    {"slide sound",
     &COptionsDlg::SlideSoundNr,
     {{1056, "No sound"},
      {1057, "Projector"},
      {1058, "Camera"},
      {1059, "Chimes"},
      {1060, "Glass"},
      {1061, "Swishefx"},
      {1062, "Whoosh"},
      {1063, ""}}},
};

TEST_F(OptionsDlgTest, RadioGroupsExchangeThePositionOfTheCheckedButton) {
    dialog.show();
    for (const RadioGroupRow& group : RadioGroupRows) {
        SCOPED_TRACE(group.name);
        const int count = static_cast<int>(group.radios.size());
        // Starts at -1, which must leave all buttons of the group clear and must also be read back
        // as -1.
        for (int index = -1; index < count; ++index) {
            SCOPED_TRACE(index);
            dialog.*group.field = index;
            dialog.FieldsToControls();
            for (int i = 0; i < count; ++i) EXPECT_EQ(Checked(group.radios[i].first), i == index) << i;
            // No group has a position 99, so the comparison below can only hold if
            // ControlsToFields wrote the field.
            dialog.*group.field = 99;
            dialog.ControlsToFields();
            EXPECT_EQ(dialog.*group.field, index);
        }
        // The loop above leaves the last button checked, so the first click here hits a checked
        // button, which must stay checked; each later click moves the mark one button up.
        for (int index = count - 1; index >= 0; --index) {
            const auto& [id, text] = group.radios[index];
            EXPECT_EQ(Control<QRadioButton>(dialog, id)->text(), QString::fromUtf8(text));
            Click(id);
            dialog.ControlsToFields();
            EXPECT_EQ(dialog.*group.field, index);
        }
    }
}

TEST_F(OptionsDlgTest, TextFieldsExchangeWithTheirEdits) {
    dialog.SlideSoundFile = QStringLiteral("/home/ann/sounds/click.wav");
    dialog.InactiveMouseSec = QStringLiteral("7");
    dialog.show();
    auto* soundFile = Control<QLineEdit>(dialog, 1064);
    EXPECT_EQ(soundFile->text(), QStringLiteral("/home/ann/sounds/click.wav"));
    EXPECT_TRUE(soundFile->isReadOnly());
    EXPECT_TRUE(soundFile->alignment() & Qt::AlignRight);
    auto* seconds = Control<QLineEdit>(dialog, 1084);
    EXPECT_EQ(seconds->text(), QStringLiteral("7"));

    // Without the selection the typed digits would join the 7 that is already there instead of
    // replacing it.
    seconds->selectAll();
    QTest::keyClicks(seconds, QStringLiteral("42"));
    // Emptied after the edit was filled, so the path expected below can only come from the
    // read-only edit.
    dialog.SlideSoundFile.clear();
    dialog.ControlsToFields();
    EXPECT_EQ(dialog.InactiveMouseSec, QStringLiteral("42"));
    EXPECT_EQ(dialog.SlideSoundFile, QStringLiteral("/home/ann/sounds/click.wav"));
}

// A settings set in which every value differs from its default.
CVantrelSettings EditedSettings() {
    // A setting that the dialog fails to carry keeps its default in the target and so differs from
    // the value given here. A new setting of the dialog is covered by the tests that use this set
    // only when it is added both here and in ExpectExchangedSettings.
    CVantrelSettings s;
    s.LoadPicsToMem = 2;
    s.SeekSubDirs = 1;
    s.StretchPics = 0;
    s.ExitQuestion = 0;
    s.ShowLoadOnStart = 0;
    s.WantBMP = 0;
    s.WantJPG = 0;
    s.WantGIF = 0;
    s.WantPNG = 0;
    s.WantICO = 0;
    s.WantTIF = 0;
    s.WantWMF = 0;
    s.WantEMF = 0;
    s.WantExif = 0;
    s.WantWEBP = 0;
    s.WantSVG = 0;
    s.WantHEIC = 0;
    s.WantAVIF = 0;
    s.WantJXL = 0;
    s.ExifOrientation = 0;
    // Positions must belong to a button of their group, because the values also pass through the
    // controls: 3 is "Sort by file date", the fourth sorting button.
    s.SortType = 3;
    s.SortDesc = 1;
    s.ShowFileState = 2;
    // The three colour bytes differ from each other, so swapped channels would be noticed; the
    // lowest byte is red, here 0x30.
    s.BkColor = 0x00102030;
    s.TextColor = 0x00405060;
    s.SlideSoundNr = 7;
    s.SlideSoundFile = QStringLiteral("/snd/a.wav");
    s.UseOptBkgndPaint = 0;
    s.HideMouseOnInactive = 0;
    s.AutoRunOnLoad = 0;
    // Goes with ShowLoadOnStart = 0 above, since the dialog lets at most one of the two start-up
    // questions be chosen by a click.
    s.ShowOpenOnStart = 1;
    // Lies within 1..99; a number outside that range would not survive the seconds field and would
    // come back as 0.
    s.InactiveMouseSec = 42;
    s.ShowLoadingText = 0;
    s.OutTextPlacement = 5;
    // A negative height gives the size of the characters in pixels, here 20.
    s.LfPicText.lfHeight = -20;
    s.LfPicText.lfWeight = 700;
    s.LfPicText.SetFaceName(QStringLiteral("DejaVu Serif"));
    // Not edited by the dialog.
    s.SlideSecInterva = 11;
    s.AutoHide = 1;
    s.PreviewLoadDir = QStringLiteral("/pictures");
    s.FindSeekSubDirs = 0;
    return s;
}

// Compares the settings that EditedSettings changes and the dialog carries. The numeric ones go
// through a table of member pointers, so that a failure names the setting; colours, sound file and
// font have types of their own and follow separately.
void ExpectExchangedSettings(const CVantrelSettings& expected, const CVantrelSettings& actual) {
    const std::pair<const char*, std::int32_t CVantrelSettings::*> numbers[] = {
        {"LoadPicsToMem", &CVantrelSettings::LoadPicsToMem},
        {"SeekSubDirs", &CVantrelSettings::SeekSubDirs},
        {"StretchPics", &CVantrelSettings::StretchPics},
        {"ExitQuestion", &CVantrelSettings::ExitQuestion},
        {"ShowLoadOnStart", &CVantrelSettings::ShowLoadOnStart},
        {"WantBMP", &CVantrelSettings::WantBMP},
        {"WantJPG", &CVantrelSettings::WantJPG},
        {"WantGIF", &CVantrelSettings::WantGIF},
        {"WantPNG", &CVantrelSettings::WantPNG},
        {"WantICO", &CVantrelSettings::WantICO},
        {"WantTIF", &CVantrelSettings::WantTIF},
        {"WantWMF", &CVantrelSettings::WantWMF},
        {"WantEMF", &CVantrelSettings::WantEMF},
        {"WantExif", &CVantrelSettings::WantExif},
        {"WantWEBP", &CVantrelSettings::WantWEBP},
        {"WantSVG", &CVantrelSettings::WantSVG},
        {"WantHEIC", &CVantrelSettings::WantHEIC},
        {"WantAVIF", &CVantrelSettings::WantAVIF},
        {"WantJXL", &CVantrelSettings::WantJXL},
        {"ExifOrientation", &CVantrelSettings::ExifOrientation},
        {"SortType", &CVantrelSettings::SortType},
        {"SortDesc", &CVantrelSettings::SortDesc},
        {"ShowFileState", &CVantrelSettings::ShowFileState},
        {"SlideSoundNr", &CVantrelSettings::SlideSoundNr},
        {"UseOptBkgndPaint", &CVantrelSettings::UseOptBkgndPaint},
        {"HideMouseOnInactive", &CVantrelSettings::HideMouseOnInactive},
        {"AutoRunOnLoad", &CVantrelSettings::AutoRunOnLoad},
        {"ShowOpenOnStart", &CVantrelSettings::ShowOpenOnStart},
        {"InactiveMouseSec", &CVantrelSettings::InactiveMouseSec},
        {"ShowLoadingText", &CVantrelSettings::ShowLoadingText},
        {"OutTextPlacement", &CVantrelSettings::OutTextPlacement},
    };
    for (const auto& [name, field] : numbers) EXPECT_EQ(actual.*field, expected.*field) << name;
    EXPECT_EQ(actual.BkColor, expected.BkColor);
    EXPECT_EQ(actual.TextColor, expected.TextColor);
    EXPECT_EQ(actual.SlideSoundFile, expected.SlideSoundFile);
    EXPECT_TRUE(actual.LfPicText == expected.LfPicText);
}

// Expects a target that started out with the defaults. The edited set holds other values for these
// four settings, so one that was copied by mistake would show here.
void ExpectUntouched(const CVantrelSettings& actual) {
    const CVantrelSettings defaults;
    EXPECT_EQ(actual.SlideSecInterva, defaults.SlideSecInterva);
    EXPECT_EQ(actual.AutoHide, defaults.AutoHide);
    EXPECT_EQ(actual.PreviewLoadDir, defaults.PreviewLoadDir);
    EXPECT_EQ(actual.FindSeekSubDirs, defaults.FindSeekSubDirs);
}

TEST_F(OptionsDlgTest, CopyFromCopyToCarryTheExchangedSettingsOnly) {
    const CVantrelSettings edited = EditedSettings();
    dialog.CopyFrom(edited);
    EXPECT_EQ(dialog.InactiveMouseSec, QStringLiteral("42"));

    CVantrelSettings direct;
    // Goes from the fields straight into the settings, without the controls, so a failure here
    // points at CopyFrom or CopyTo.
    dialog.CopyTo(direct);
    ExpectExchangedSettings(edited, direct);
    ExpectUntouched(direct);

    // Through the controls: opening and OK without a change gives the same settings.
    dialog.show();
    // Button 1 is OK: it reads the controls into the fields and closes the dialog as accepted, so
    // the copy below contains what the controls held.
    Click(1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    CVantrelSettings viaControls;
    dialog.CopyTo(viaControls);
    ExpectExchangedSettings(edited, viaControls);
    ExpectUntouched(viaControls);
}

// Covers the conversion of text to a number in CopyTo. Leading blanks are skipped, a sign is kept,
// reading stops at the first character that is no digit, text without a number gives 0, and a
// number that is too large becomes the largest 32-bit value.
TEST_F(OptionsDlgTest, IdleSecondsComeBackAsTheirLeadingDigits) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"5", 5},
        {" 7", 7},
        {"-3", -3},
        {"99999999999", std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        // The dialog is not shown here, so the 1..99 limit of the seconds field plays no part and
        // -3 comes through unchanged.
        dialog.InactiveMouseSec = QString::fromUtf8(c.text);
        CVantrelSettings settings;
        dialog.CopyTo(settings);
        EXPECT_EQ(settings.InactiveMouseSec, c.value) << c.text;
    }
}

TEST_F(OptionsDlgTest, IdleSecondsOpenInsideOneToNinetyNine) {
    struct Case {
        std::int32_t stored;
        const char* shown;
        std::int32_t afterOk;
    };
    // A stored value outside 1..99 is refused by the field, which then shows the spin's 0.
    const Case cases[] = {{3, "3", 3}, {1, "1", 1}, {99, "99", 99}, {0, "0", 0}, {150, "0", 0}, {-4, "0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // A new dialog for each case, so that nothing typed or shown for one stored value can
        // reach the next.
        COptionsDlg fresh(services.platform);
        CVantrelSettings settings;
        settings.InactiveMouseSec = c.stored;
        fresh.CopyFrom(settings);
        fresh.show();
        EXPECT_EQ(Control<QLineEdit>(fresh, 1084)->text(), QString::fromUtf8(c.shown));
        Control<QPushButton>(fresh, 1)->click();
        // Written over the same settings, so a refused value is really replaced: 150 is shown as 0
        // and stored as 0 after OK.
        fresh.CopyTo(settings);
        EXPECT_EQ(settings.InactiveMouseSec, c.afterOk);
    }
}

// The cross-fade field shows the stored length; OK stores 0 (none) or a length of 200..2000 ms,
// and its spin steps by 200 ms from none to 2000.
TEST_F(OptionsDlgTest, CrossFadeLengthIsNoneOrTwoHundredToTwoThousand) {
    struct Case {
        const char* typed;
        std::int32_t stored;
    };
    // Nothing, zero and negative input mean no fade. Other values are drawn into the range, 1 up
    // to 200 and 9000 down to 2000, while 700 stays as typed, because the steps of 200 bind the
    // spin buttons only.
    const Case cases[] = {{"0", 0}, {"", 0}, {"-5", 0}, {"1", 200}, {"700", 700}, {"2000", 2000}, {"9000", 2000}};
    for (const Case& c : cases) {
        COptionsDlg fresh(services.platform);
        CVantrelSettings settings;
        // Differs from the result of each case, so an entry that was ignored would be seen as 600.
        settings.TransitionMs = 600;
        fresh.CopyFrom(settings);
        fresh.show();
        auto* field = Control<QLineEdit>(fresh, 1120);
        EXPECT_EQ(field->text(), QStringLiteral("600"));
        field->setText(QString::fromUtf8(c.typed));
        Control<QPushButton>(fresh, 1)->click();
        fresh.CopyTo(settings);
        EXPECT_EQ(settings.TransitionMs, c.stored) << c.typed;
    }
    // One step takes 1800 to 2000, and the second click must stay there instead of going on to
    // 2200.
    dialog.TransitionMs = QStringLiteral("1800");
    dialog.show();
    auto* up = Control(dialog, 1121)->findChild<QToolButton*>(QStringLiteral("up"));
    up->click();
    up->click();
    EXPECT_EQ(Control<QLineEdit>(dialog, 1120)->text(), QStringLiteral("2000"));
}

TEST_F(OptionsDlgTest, SpinStepsTheSecondsByOneBetweenOneAndNinetyNine) {
    dialog.InactiveMouseSec = QStringLiteral("97");
    dialog.show();
    auto* spin = Control(dialog, 1085);
    // The spin is a widget of its own that holds two tool buttons named "up" and "down"; its
    // clicks change the edit beside it.
    auto* up = spin->findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = spin->findChild<QToolButton*>(QStringLiteral("down"));
    auto* seconds = Control<QLineEdit>(dialog, 1084);
    up->click();
    EXPECT_EQ(seconds->text(), QStringLiteral("98"));
    // Two more clicks from 98: the first reaches 99, the second must neither pass it nor wrap
    // round to 1.
    up->click();
    up->click();
    EXPECT_EQ(seconds->text(), QStringLiteral("99"));

    dialog.InactiveMouseSec = QStringLiteral("2");
    // The dialog is already open, so the new field value reaches the edit only through this call;
    // without it the spin would go on from 99.
    dialog.FieldsToControls();
    down->click();
    down->click();
    EXPECT_EQ(seconds->text(), QStringLiteral("1"));
    Click(1);
    EXPECT_EQ(dialog.InactiveMouseSec, QStringLiteral("1"));
}

TEST_F(OptionsDlgTest, ColourButtonsTakeTheChosenColourAndPaintThePreview) {
    struct Case {
        int id;
        ColorRef COptionsDlg::*field;
    };
    // The lowest byte of a ColorRef is red, so the background opens red and the text green.
    dialog.BkColor = 0x000000FF;
    dialog.TextColor = 0x0000FF00;
    dialog.show();
    for (const Case& c : {Case{1055, &COptionsDlg::BkColor}, Case{1067, &COptionsDlg::TextColor}}) {
        SCOPED_TRACE(c.id);
        const ColorRef before = dialog.*c.field;
        // An empty answer stands for a cancelled colour dialog. The queue must be empty after the
        // click, which proves that the button did ask, and the colour must stay as it was.
        services.prompts.colorAnswers.push_back(std::nullopt);  // cancelled
        Click(c.id);
        EXPECT_TRUE(services.prompts.colorAnswers.empty());
        EXPECT_EQ(dialog.*c.field, before);

        services.prompts.colorAnswers.push_back(QColor(10, 20, 30));
        Click(c.id);
        EXPECT_TRUE(services.prompts.colorAnswers.empty());
        // The bytes run blue, green, red from the top: 30 is 0x1E, 20 is 0x14 and 10 is 0x0A.
        EXPECT_EQ(dialog.*c.field, ColorRef{0x001E140A});
        dialog.*c.field = before;  // the next case starts from the opening colours
    }

    // Answers are used up in order, so the first goes to the background button and the second to
    // the text button.
    services.prompts.colorAnswers = {QColor(200, 0, 100), QColor(0, 50, 250)};
    Click(1055);
    Click(1067);
    EXPECT_EQ(dialog.PreviewBrush().color(), QColor(200, 0, 100));
    auto* preview = Control<QLabel>(dialog, 1054);
    EXPECT_EQ(preview->text(), QStringLiteral("Text"));
    const QImage shown = preview->grab().toImage();
    // Takes a pixel close to the left edge at half height, where the background is expected to
    // show and not the letters of the sample text.
    EXPECT_EQ(shown.pixelColor(4, shown.height() / 2), QColor(200, 0, 100));
    EXPECT_EQ(preview->palette().color(QPalette::WindowText), QColor(0, 50, 250));
}

TEST_F(OptionsDlgTest, FontButtonTakesTheChosenFont) {
    dialog.show();
    // Kept to show that a cancelled font dialog leaves the font as it was.
    const LogFont before = dialog.LfPicText;
    services.prompts.fontAnswers.push_back(std::nullopt);
    Click(1103);
    EXPECT_TRUE(services.prompts.fontAnswers.empty());
    EXPECT_TRUE(dialog.LfPicText == before);

    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPixelSize(22);
    chosen.setBold(true);
    chosen.setItalic(true);
    services.prompts.fontAnswers.push_back(chosen);
    Click(1103);
    EXPECT_EQ(dialog.LfPicText.FaceName(), QStringLiteral("DejaVu Sans"));
    // A pixel size is stored as a negative height, so 22 becomes -22; bold becomes weight 700 and
    // italic 1.
    EXPECT_EQ(dialog.LfPicText.lfHeight, -22);
    EXPECT_EQ(dialog.LfPicText.lfWeight, 700);
    EXPECT_EQ(dialog.LfPicText.lfItalic, 1);
    EXPECT_EQ(Control<QPushButton>(dialog, 1103)->text(), QStringLiteral("Change picture          text f&ont"));
}

TEST_F(OptionsDlgTest, SoundFileButtonAsksForAWaveFileAndSelectsTheOwnSound) {
    // Position 2 is the camera sound, button 1058, which must still be checked after the file
    // dialog is cancelled.
    dialog.SlideSoundNr = 2;
    dialog.SeekSubDirs = true;
    dialog.show();
    services.prompts.fileAnswers.push_back(std::nullopt);
    Click(1065);
    ASSERT_EQ(services.prompts.fileRequests.size(), 1u);
    const FileDialogRequest& request = services.prompts.fileRequests[0];
    EXPECT_EQ(request.title, QStringLiteral("Select slide sound file"));
    EXPECT_EQ(request.filter, QStringLiteral("Sound File (*.wav)"));
    EXPECT_TRUE(request.defaultSuffix.isEmpty());
    EXPECT_TRUE(request.fileName.isEmpty());
    EXPECT_TRUE(Checked(1058));
    EXPECT_TRUE(Control<QLineEdit>(dialog, 1064)->text().isEmpty());

    // A box changed just before keeps its new state.
    Click(1019);
    services.prompts.fileAnswers.push_back(QStringLiteral("/home/ann/sounds/bell.wav"));
    Click(1065);
    EXPECT_EQ(dialog.SlideSoundFile, QStringLiteral("/home/ann/sounds/bell.wav"));
    // A chosen file also switches the sound to the last button of the group, 1063 at position 7;
    // otherwise the new file would be set but not selected.
    EXPECT_EQ(dialog.SlideSoundNr, 7);
    EXPECT_TRUE(Checked(1063));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1064)->text(), QStringLiteral("/home/ann/sounds/bell.wav"));
    // The box was checked at first and then cleared by the click. Refilling the controls from
    // fields that were not brought up to date first would check it again.
    EXPECT_FALSE(Checked(1019));
}

TEST_F(OptionsDlgTest, PlacementButtonOpensTheTextPlacementDialogAtTheCurrentPlacement) {
    dialog.OutTextPlacement = 7;
    dialog.show();
    struct Run {
        int click;  // button of the grid clicked
        bool ok;    // OK or Cancel
        TextPlacement after;
    };
    // The runs build on each other: Cancel keeps 7, OK then stores 0, and the last run must open
    // at that 0 before it stores 8.
    for (const Run& run : {Run{0, false, 7}, Run{0, true, 0}, Run{8, true, 8}}) {
        const TextPlacement before = dialog.OutTextPlacement;
        bool sawPlacement = false;
        QString title;
        // The handler takes the place of the user in the modal dialog: it gets the dialog that was
        // opened, works its controls and returns its result. A dialog of another class makes the
        // cast throw.
        services.prompts.dialogHandlers.push_back([&](QDialog& opened) {
            auto& placement = dynamic_cast<CTextPlacementDlg&>(opened);
            title = placement.windowTitle();
            placement.show();
            // The radio buttons of the grid are numbered from 1094 in order of placement, so
            // placement 7 is button 1101.
            sawPlacement = Control<QRadioButton>(placement, 1094 + before)->isChecked();
            Control<QRadioButton>(placement, 1094 + run.click)->click();
            // Button 1 is OK and 2 is Cancel, as in the options dialog.
            Control<QPushButton>(placement, run.ok ? 1 : 2)->click();
            return placement.result();
        });
        Click(1104);
        EXPECT_TRUE(services.prompts.dialogHandlers.empty());
        EXPECT_EQ(title, QStringLiteral("Set text placement"));
        EXPECT_TRUE(sawPlacement);
        EXPECT_EQ(dialog.OutTextPlacement, run.after);
    }
}

TEST_F(OptionsDlgTest, AboutButtonShowsTheAboutBoxOnly) {
    dialog.show();
    // Clears the .GIF box without saving it. The checks below then show that the About button
    // neither reads the controls into the fields nor refills them.
    Click(1038);
    bool aboutBox = false;
    services.prompts.dialogHandlers.push_back([&](QDialog& opened) {
        aboutBox = dynamic_cast<CAboutDlg*>(&opened) != nullptr;
        return int(QDialog::Accepted);
    });
    Click(1020);
    EXPECT_EQ(services.prompts.dialogsShown, 1);
    EXPECT_TRUE(aboutBox);
    EXPECT_TRUE(dialog.WantGIF);  // the fields are read on OK only
    EXPECT_FALSE(Checked(1038));
    EXPECT_EQ(Control<QPushButton>(dialog, 1020)->text(), QStringLiteral("&About..."));
}

TEST_F(OptionsDlgTest, StartUpQuestionsExcludeEachOther) {
    struct Case {
        bool load, open;
        int click;
        bool loadAfter, openAfter;
    };
    // Checking one box clears the other, but clicking a checked box only clears it. Both may thus
    // be off, which sets the two apart from a radio group.
    const Case cases[] = {
        {false, true, 1035, true, false},  {true, false, 1066, false, true},  {false, false, 1035, true, false},
        {false, false, 1066, false, true}, {true, false, 1035, false, false}, {false, true, 1066, false, false},
    };
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        dialog.ShowLoadOnStart = c.load;
        dialog.ShowOpenOnStart = c.open;
        dialog.WantPNG = true;
        dialog.FieldsToControls();
        // Refilling all controls from the fields would restore this box, so the rule may touch
        // only the two start-up boxes.
        Click(1039);  // an unsaved change elsewhere survives the rule
        Click(c.click);
        EXPECT_EQ(Checked(1035), c.loadAfter);
        EXPECT_EQ(Checked(1066), c.openAfter);
        EXPECT_FALSE(Checked(1039));
    }
}

TEST_F(OptionsDlgTest, CancelReadsNothingBack) {
    dialog.SeekSubDirs = true;
    dialog.SortType = 1;
    for (const bool escape : {false, true}) {
        // The second round opens the same dialog again and leaves it with Escape, which must
        // discard the changes just as the Cancel button does.
        dialog.show();
        Click(1019);
        Click(1049);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Click(2);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.SeekSubDirs);
        EXPECT_EQ(dialog.SortType, 1);
    }
}

TEST_F(OptionsDlgTest, TitleAndTemplatePlaces) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Vantrel - Options"));
    const DialogUnits& units = dialog.Units();
    // The horizontal unit may be wider than the one the font gives, while the vertical unit must
    // match it; all places below are converted with the units of the dialog.
    EXPECT_GE(units.baseUnitX(), DialogUnits(dialog.font()).baseUnitX());
    EXPECT_EQ(units.baseUnitY(), DialogUnits(dialog.font()).baseUnitY());
    EXPECT_EQ(dialog.size(), units.ToPixels(QSize(375, 305)));
    struct Place {
        int id;
        QRect rect;  // an empty size: only the corner is fixed
    };
    // Positions and sizes are in dialog units. Most rows give 0 for width and height, which leaves
    // the size of the control open.
    const Place places[] = {
        {1019, {7, 7, 0, 0}},       {1028, {7, 19, 0, 0}},      {1036, {15, 46, 0, 0}},     {1044, {15, 118, 0, 0}},
        {1045, {128, 47, 0, 0}},    {1086, {128, 97, 0, 0}},    {1050, {128, 112, 0, 0}},   {1051, {268, 51, 0, 0}},
        {1053, {268, 72, 0, 0}},    {1030, {15, 155, 0, 0}},    {1032, {15, 179, 146, 35}}, {1056, {183, 155, 0, 0}},
        {1059, {183, 191, 0, 0}},   {1060, {233, 166, 0, 0}},   {1063, {183, 203, 10, 8}},  {1064, {196, 203, 71, 13}},
        {1065, {268, 203, 13, 13}}, {1054, {299, 151, 59, 15}}, {1055, {299, 166, 0, 0}},   {1067, {299, 179, 0, 0}},
        {1103, {299, 195, 59, 21}}, {1104, {299, 218, 0, 0}},   {1034, {7, 234, 0, 0}},     {1088, {7, 272, 0, 0}},
        {1077, {178, 234, 0, 0}},   {1082, {178, 260, 0, 0}},   {1084, {306, 246, 15, 12}}, {1085, {321, 246, 10, 12}},
        {1, {126, 284, 50, 14}},    {2, {189, 284, 50, 14}},    {1020, {318, 284, 50, 14}}, {1120, {46, 285, 22, 12}},
        {1121, {68, 285, 10, 12}},
    };
    for (const Place& place : places) {
        QWidget* control = Control(dialog, place.id);
        ASSERT_NE(control, nullptr);
        const QRect pixels = units.ToPixels(place.rect.x(), place.rect.y(), place.rect.width(), place.rect.height());
        // Mapped to the dialog, because the position of a widget is relative to its parent, which
        // need not be the dialog itself.
        EXPECT_EQ(control->mapTo(&dialog, QPoint(0, 0)), pixels.topLeft()) << place.id;
        if (!place.rect.isEmpty()) {
            EXPECT_EQ(control->size(), pixels.size()) << place.id;
        }
    }
    EXPECT_TRUE(Control<QPushButton>(dialog, 1)->isDefault());
}

TEST_F(OptionsDlgTest, EveryOneLineTextFitsItsControl) {
    dialog.show();
    int checked = 0;
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // The caption of 1032 runs over several lines, so the width it would need on one line says
        // nothing about whether it fits.
        if (button->objectName() == QStringLiteral("1032") || button->objectName() == QStringLiteral("1103")) continue;
        if (!qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)) continue;
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->objectName().toStdString();
        ++checked;
    }
    // Comes to 45: the 25 check boxes of CheckRows and 20 radio buttons, which are the 21 of
    // RadioGroupRows without 1032. The count keeps the loop from passing because it found nothing,
    // and has to grow with each new button.
    EXPECT_EQ(checked, 19 + 5 + 1 + 6 + 4 + 2 + 8);
}

// The screen list: where the pointer is, then each screen; a stored screen that is not connected
// stays listed and chosen, and its longest text still fits.
TEST_F(OptionsDlgTest, ScreenListKeepsTheChoiceAndFits) {
    auto* list = Control<QComboBox>(dialog, 1116);
    ASSERT_NE(list, nullptr);
    CVantrelSettings settings;
    EXPECT_EQ(settings.ShowScreen, 0);
    // The highest number that can be stored, chosen to stand for a screen that is not connected.
    settings.ShowScreen = kMaxShowScreen;
    dialog.CopyFrom(settings);
    dialog.show();
    const int screens = static_cast<int>(QGuiApplication::screens().size());
    // The index in the list equals the stored value: 0 is the pointer entry and 1 to
    // kMaxShowScreen are the screens, connected or not.
    ASSERT_EQ(list->count(), kMaxShowScreen + 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Where the pointer is"));
    const QSize size = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(list->itemText(1), QStringLiteral("Screen 1: %1 x %2").arg(size.width()).arg(size.height()));
    // The first entry after the connected screens; with one screen this is index 2, "Screen 2 (not
    // connected)".
    EXPECT_EQ(list->itemText(screens + 1), QStringLiteral("Screen %1 (not connected)").arg(screens + 1));
    EXPECT_EQ(list->currentIndex(), kMaxShowScreen);
    // The size hint of the list allows for its longest entry, so this covers the longer texts of
    // missing screens as well.
    EXPECT_LE(list->sizeHint().width(), list->width());
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("screenLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_EQ(label->buddy(), list);
    // Nothing overlaps the check box beside it, whose text must fit its shortened width.
    auto* stretch = Control<QCheckBox>(dialog, 1028);
    EXPECT_LE(stretch->geometry().right(), label->geometry().left());

    // Picks another entry and leaves through OK, so the index has to pass through the dialog's
    // field into the settings.
    list->setCurrentIndex(2);
    Control<QPushButton>(dialog, 1)->click();
    dialog.CopyTo(settings);
    EXPECT_EQ(settings.ShowScreen, 2);
}

}  // namespace
}  // namespace vantrel
