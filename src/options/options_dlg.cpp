/*
 * Builds and runs the options dialog from tables that tie controls to dialog fields and to members
 * of the settings. Values travel from the settings to the fields (CopyFrom), to the controls when
 * the dialog is shown (FieldsToControls), back to the fields (ControlsToFields) and at last to the
 * settings (CopyTo). Controls and fields are separate copies, so a handler that changes a field
 * some control edits first reads all controls and then writes them all back. Places are kept in
 * dialog units in one layout list, which lets the whole dialog be rescaled until its texts fit.
 */
#include "options/options_dlg.h"

#include "display/picture_types.h"
#include "options/radio_group.h"
#include "options/text_placement_dlg.h"
#include "persistence/vantrel_settings.h"
#include "platform/dialog_units.h"
#include "platform/platform.h"
#include "platform/resource_ids.h"
#include "widgets/about_dlg.h"
#include "widgets/num_edit.h"
#include "widgets/num_spin_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QSvgRenderer>

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>

namespace vantrel {

namespace {

constexpr int SecondsMin = 1;
constexpr int SecondsMax = 99;
constexpr int SecondsStep = 1;

// Where a check box of the template sits.
enum class Box { Top, Sorting, Bottom };

// One check box and the two places its value lives: a bool in the dialog and an integer in the
// settings. A stored 2 reads as ticked and is written back as 1.
struct CheckBoxRow {
    int id;
    const char* text;
    Box box;
    QRect rect;  // dialog units of the whole dialog
    bool COptionsDlg::*field;
    std::int32_t CVantrelSettings::*setting;
};

// Top of the first row of type boxes and the distance between rows, in dialog units: row 5 sits at
// 46 + 5 * 9 = 91.
constexpr int ExtensionsY = 46;
constexpr int ExtensionsStep = 9;

// Rows with the same Box value are created in table order, which also makes their tab order.
const CheckBoxRow CheckBoxes[] = {
    {1019,
     "Seek sub-&directories when loading new pictures",
     Box::Top,
     {7, 7, 330, 10},
     &COptionsDlg::SeekSubDirs,
     &CVantrelSettings::SeekSubDirs},
    {1028,
     "S&tretch the Pictures to fit the screen",
     Box::Top,
     {7, 19, 165, 10},
     &COptionsDlg::StretchPics,
     &CVantrelSettings::StretchPics},
    {1050, "Sort descending", Box::Sorting, {128, 112, 122, 10}, &COptionsDlg::SortDesc, &CVantrelSettings::SortDesc},
    {1034,
     "Show confirmation dialog when e&xiting",
     Box::Bottom,
     {7, 234, 169, 10},
     &COptionsDlg::ExitQuestion,
     &CVantrelSettings::ExitQuestion},
    {1035,
     "Show the o&pen picture folder dialog on start",
     Box::Bottom,
     {7, 247, 169, 10},
     &COptionsDlg::ShowLoadOnStart,
     &CVantrelSettings::ShowLoadOnStart},
    {1066,
     "Show the open slideshow &file dialog on start",
     Box::Bottom,
     {7, 260, 169, 10},
     &COptionsDlg::ShowOpenOnStart,
     &CVantrelSettings::ShowOpenOnStart},
    {1088,
     "Show the \"Loading...\" text",
     Box::Bottom,
     {7, 272, 169, 10},
     &COptionsDlg::ShowLoadingText,
     &CVantrelSettings::ShowLoadingText},
    {1077,
     "Use optimized back&gound painting",
     Box::Bottom,
     {178, 234, 190, 10},
     &COptionsDlg::UseOptBkgndPaint,
     &CVantrelSettings::UseOptBkgndPaint},
    {1081,
     "&Hide mousepointer when inactive in",
     Box::Bottom,
     {178, 247, 127, 10},
     &COptionsDlg::HideMouseOnInactive,
     &CVantrelSettings::HideMouseOnInactive},
    {1082,
     "Auto &run slideshow on load",
     Box::Bottom,
     {178, 260, 190, 10},
     &COptionsDlg::AutoRunOnLoad,
     &CVantrelSettings::AutoRunOnLoad},
    {1115,
     "Turn pictures upr&ight as the camera held them",
     Box::Bottom,
     {178, 272, 190, 10},
     &COptionsDlg::ExifOrientation,
     &CVantrelSettings::ExifOrientation},
};

// The dialog's field of each picture type's Want setting; labels, ids and places come from
// PictureTypes.
struct TypeField {
    std::int32_t CVantrelSettings::*setting;
    bool COptionsDlg::*field;
};
// Looked up by the settings member, so the rows need not follow the order of PictureTypes.
const TypeField TypeFields[] = {
    {&CVantrelSettings::WantBMP, &COptionsDlg::WantBMP},   {&CVantrelSettings::WantJPG, &COptionsDlg::WantJPG},
    {&CVantrelSettings::WantGIF, &COptionsDlg::WantGIF},   {&CVantrelSettings::WantPNG, &COptionsDlg::WantPNG},
    {&CVantrelSettings::WantICO, &COptionsDlg::WantICO},   {&CVantrelSettings::WantTIF, &COptionsDlg::WantTIF},
    {&CVantrelSettings::WantWMF, &COptionsDlg::WantWMF},   {&CVantrelSettings::WantEMF, &COptionsDlg::WantEMF},
    {&CVantrelSettings::WantExif, &COptionsDlg::WantExif}, {&CVantrelSettings::WantWEBP, &COptionsDlg::WantWEBP},
    {&CVantrelSettings::WantSVG, &COptionsDlg::WantSVG},   {&CVantrelSettings::WantHEIC, &COptionsDlg::WantHEIC},
    {&CVantrelSettings::WantAVIF, &COptionsDlg::WantAVIF}, {&CVantrelSettings::WantJXL, &COptionsDlg::WantJXL},
};
// A picture type added without a row here stops the build.
static_assert(std::size(TypeFields) == PictureTypeCount);

// Finds the field by comparing member pointers. Null when no row holds the type's setting;
// BuildControls relies on each type having a row, since FieldsToControls and ControlsToFields go
// through the stored pointer without testing it.
bool COptionsDlg::*TypeFieldOf(const PictureType& type) {
    for (const TypeField& row : TypeFields)
        if (row.setting == type.want) return row.field;
    return nullptr;
}

// The first nine types fill the extension box's column from the top; the later ones a second
// column beside the short labels (every row but the second, whose ".JPG and .JPEG" takes it all).
constexpr int SecondColumnRows[] = {0, 2, 3, 4, 5};
constexpr int FirstColumnTypes = 9;
static_assert(FirstColumnTypes + std::size(SecondColumnRows) == PictureTypeCount);

// Place of the type box at `index` of PictureTypes. Index 10 is the second of the later types:
// SecondColumnRows[1] is 2, so it goes to x 60, y 46 + 2 * 9 = 64. Index 1 has its row to itself
// and gets the full width of 94; index 2 shares its row and gets 45, ending where the second
// column starts (15 + 45 = 60).
QRect TypeBoxRect(std::size_t index) {
    constexpr int left = 15, half = 45, secondLeft = 60, secondWidth = 48, fullWidth = 94;
    if (index >= FirstColumnTypes) {
        const int row = SecondColumnRows[index - FirstColumnTypes];
        return {secondLeft, ExtensionsY + row * ExtensionsStep, secondWidth, 8};
    }
    const int row = static_cast<int>(index);
    const bool shared =
        std::find(std::begin(SecondColumnRows), std::end(SecondColumnRows), row) != std::end(SecondColumnRows);
    return {left, ExtensionsY + row * ExtensionsStep, shared ? half : fullWidth, 8};
}

struct RadioRow {
    int id;
    const char* text;
    QRect rect;
    // Picks WrappingRadioButton, whose fit is judged by the height of the wrapped text instead of
    // its width on one line.
    bool wraps;
};

// A radio's position in its table is what the settings store, not its id: "Sort by file name" is
// 2. A row put in the middle would shift the meaning of values already saved.
const RadioRow SortRadios[] = {
    {1045, "No sortering (original file sortering)", {128, 47, 122, 10}, false},
    {1046, "Sort by path name", {128, 57, 122, 10}, false},
    {1047, "Sort by file name", {128, 67, 122, 10}, false},
    {1048, "Sort by file date", {128, 77, 122, 10}, false},
    {1049, "Sort by file size", {128, 87, 122, 10}, false},
    {1086, "Sort random", {128, 97, 122, 10}, false},
};
const RadioRow StatusRadios[] = {
    {1051, "Don\u00B4t display the filename", {268, 51, 98, 10}, false},
    {1052, "Display filename", {268, 61, 98, 10}, false},
    {1053, "Display path and filename ", {268, 72, 98, 10}, false},
    {1096, "Display filename and facts", {268, 83, 98, 10}, false},
};
const RadioRow MemoryRadios[] = {
    {1030, "No memory loading", {15, 155, 148, 10}, false},
    {1031, "Preload next picture", {15, 167, 148, 10}, false},
    {1032,
     "Load all pictures to memory at once \nThis will consume a lot of RAM memory and slow down the first loading "
     "but will increase the performance very much.",
     {15, 179, 146, 35},
     true},
};
// The last radio has no text because the sound file edit stands beside it: the radio ends at x 193
// and the edit starts at 196.
const RadioRow SoundRadios[] = {
    {1056, "No sound", {183, 155, 48, 10}, false}, {1057, "Projector", {183, 166, 48, 10}, false},
    {1058, "Camera", {183, 178, 48, 10}, false},   {1059, "Chimes", {183, 191, 48, 10}, false},
    {1060, "Glass", {233, 166, 50, 10}, false},    {1061, "Swishefx", {233, 178, 50, 10}, false},
    {1062, "Whoosh", {233, 191, 50, 10}, false},   {1063, "", {183, 203, 10, 8}, false},
};

// A group box with its radios. Field and setting both hold the index of the chosen radio, so it is
// copied as it is, unlike the value of a check box.
struct RadioGroupRow {
    const char* title;
    QRect box;
    std::span<const RadioRow> radios;
    int COptionsDlg::*field;
    std::int32_t CVantrelSettings::*setting;
};

const RadioGroupRow RadioGroups[] = {
    {"&Sorting", {119, 34, 133, 99}, SortRadios, &COptionsDlg::SortType, &CVantrelSettings::SortType},
    {"Stat&us display",
     {260, 34, 108, 99},
     StatusRadios,
     &COptionsDlg::ShowFileState,
     &CVantrelSettings::ShowFileState},
    {"&Memory loading mode",
     {7, 143, 158, 77},
     MemoryRadios,
     &COptionsDlg::LoadPicsToMem,
     &CVantrelSettings::LoadPicsToMem},
    {"Slide sound &effect",
     {173, 143, 112, 77},
     SoundRadios,
     &COptionsDlg::SlideSoundNr,
     &CVantrelSettings::SlideSoundNr},
};
// These names are bound by position, so a row moved within RadioGroups needs its index changed
// here too.
const RadioGroupRow& SortGroup = RadioGroups[0];
const RadioGroupRow& StatusGroup = RadioGroups[1];
const RadioGroupRow& MemoryGroup = RadioGroups[2];
const RadioGroupRow& SoundGroup = RadioGroups[3];

QString Text(const char* text) { return QString::fromUtf8(text); }
// Control ids serve as object names in decimal form: 1084 gives "1084".
QString Id(int id) { return QString::number(id); }

// How many pixels the text of a push button needs beyond its own width: its bevel on each side.
constexpr int ButtonBevel = 2;

// The height the wrapped text of `button` needs in the width `width`.
int WrappedTextHeight(const QWidget* button, int width) {
    // The rectangle is as tall as a widget can be, so only the width and the text's own line
    // breaks decide the height. The wrap and mnemonic flags match those the paint methods draw
    // with. The cast is unchecked: `button` must be a QAbstractButton.
    return button->fontMetrics()
        .boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap | Qt::TextShowMnemonic,
                      static_cast<const QAbstractButton*>(button)->text())
        .height();
}

// The push button and radio button of the template whose texts wrap onto several lines.
class WrappingPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The bevel comes off both sides in each direction: a button of 100 x 40 pixels leaves 96 x 36
    // for the text.
    bool TextFits() const {
        const int inner = width() - 2 * ButtonBevel;
        return WrappedTextHeight(this, inner) <= height() - 2 * ButtonBevel;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString label = option.text;
        // Cleared so that the style draws the button without a label; the saved copy is then
        // painted on top with word wrap.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect textRect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                             isEnabled(), label, QPalette::ButtonText);
    }
};

class WrappingRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

    // Measures in the same rectangle that paintEvent draws the text in, so that both judge the
    // same space.
    bool TextFits() const {
        const QRect textRect = TextRect();
        return WrappedTextHeight(this, textRect.width()) <= textRect.height();
    }

protected:
    // The whole button, text included, takes the click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString label = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_RadioButton, option);
        painter.drawItemText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                             palette(), isEnabled(), label, QPalette::WindowText);
    }

private:
    // The place the style gives the label beside the indicator. It depends on the button's current
    // size, so it is worked out on each call and not kept.
    QRect TextRect() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    }
};

}  // namespace

// Names the control and records its template rectangle, but does not place it. ApplyLayout goes
// through the recorded list, possibly several times, so a control made without Add would get no
// place and would be skipped by TextsFit.
template <typename Widget>
Widget* COptionsDlg::Add(Widget* control, const QString& name, const QRect& templateRect) {
    control->setObjectName(name);
    layout.emplace_back(control, templateRect);
    return control;
}

// The rectangle is relative to the dialog, not to `parent`: "Sort by path name" at (128, 57) lies
// inside the sorting box at (119, 34).
template <typename Button>
Button* COptionsDlg::AddButton(QWidget* parent, int id, const char* text, const QRect& rect) {
    return Add(new Button(Text(text), parent), Id(id), rect);
}

// The title without its & mark doubles as the object name: "Stat&us display" gives "Status
// display", so a changed title changes the name as well.
QGroupBox* COptionsDlg::AddGroupBox(const char* title, const QRect& rect) {
    return Add(new QGroupBox(Text(title), this), Text(title).remove(u'&'), rect);
}

QLabel* COptionsDlg::AddLabel(const char* name, const char* text, const QRect& rect) {
    return Add(new QLabel(Text(text), this), QLatin1String(name), rect);
}

// Places the recorded controls with the current `units` and fixes the dialog at 375 x 305 of them.
// FitLayout calls it again after each change of `units`.
void COptionsDlg::ApplyLayout() {
    for (const auto& [control, rect] : layout) PlaceControl(control, units, rect);
    setFixedSize(units.ToPixels(QSize(375, 305)));
}

// Compares texts with the controls' present pixel sizes, so ApplyLayout has to run first. Wrapping
// buttons are judged by height, plain push buttons by text width plus bevel, and check boxes,
// radios, labels and combo boxes by their size hint. Other kinds, such as group boxes, pass
// untested.
bool COptionsDlg::TextsFit() const {
    for (const auto& [control, rect] : layout) {
        bool fits = true;
        // The wrapping classes are asked for before their Qt bases, which they would match too and
        // then be measured as one line. They have no Q_OBJECT, so this takes dynamic_cast where
        // qobject_cast serves for the Qt classes.
        if (const auto* wrappingRadio = dynamic_cast<const WrappingRadioButton*>(control))
            fits = wrappingRadio->TextFits();
        else if (const auto* wrappingButton = dynamic_cast<const WrappingPushButton*>(control))
            fits = wrappingButton->TextFits();
        else if (const auto* button = qobject_cast<const QPushButton*>(control))
            fits = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) + 2 * ButtonBevel <=
                   button->width();
        else if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control) ||
                 qobject_cast<const QLabel*>(control) || qobject_cast<const QComboBox*>(control))
            fits = control->sizeHint().width() <= control->width();
        if (!fits) return false;
    }
    return true;
}

void COptionsDlg::FitLayout() {
    // Fonts whose letters are wider than their average (the base of the units) would clip the
    // longest texts: the dialog then grows sideways, unit by unit, until every text fits.
    const DialogUnits base(font());
    // Only the horizontal base grows, at most to twice the font's own: from 7 the tries are 7, 8
    // and so on up to 14. Wrapped texts gain as well, since wider lines hold more words. If
    // nothing fits, the last and widest layout stays.
    for (int baseX = base.baseUnitX(); baseX <= 2 * base.baseUnitX(); ++baseX) {
        units = DialogUnits(baseX, base.baseUnitY());
        ApplyLayout();
        if (TextsFit()) break;
    }
}

// The icon in the top-right corner, drawn square at the size of its place.
void COptionsDlg::RenderIcon(QLabel* icon) {
    // A dialog unit need not be as many pixels across as down, so the 20 x 20 place may not be
    // square; the smaller side keeps the icon inside it.
    const int side = qMin(icon->width(), icon->height());
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(IconPath(IconOptions));
    // An icon that cannot be read leaves the pixmap fully transparent.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    icon->setPixmap(pixmap);
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Builds the controls only. The fields get the stored values from CopyFrom and reach the controls
// when the dialog is shown.
COptionsDlg::COptionsDlg(Platform& services, QWidget* parent) : QDialog(parent), platform(services) {
    setWindowTitle(QStringLiteral("Vantrel - Options"));
    BuildControls();
}

// The helpers below file each check box and radio group with its field in checkBoxes or
// radioGroups, the lists that FieldsToControls and ControlsToFields walk. Edits, spins and the
// screen list are kept in members of their own.
void COptionsDlg::BuildControls() {
    // Controls are made in their tab order.
    const auto addCheckBoxes = [&](Box box, QWidget* parent) {
        for (const CheckBoxRow& row : CheckBoxes) {
            // Taking one section at a time lets a single table serve three separate points of the
            // tab order.
            if (row.box != box) continue;
            checkBoxes.emplace_back(AddButton<QCheckBox>(parent, row.id, row.text, row.rect), row.field);
        }
    };
    const auto addRadioGroup = [&](const RadioGroupRow& row) {
        QGroupBox* box = AddGroupBox(row.title, row.box);
        auto* group = new CRadioGroup(box);
        for (const RadioRow& radio : row.radios) {
            group->AddRadio(radio.wraps ? AddButton<WrappingRadioButton>(box, radio.id, radio.text, radio.rect)
                                        : AddButton<QRadioButton>(box, radio.id, radio.text, radio.rect));
        }
        radioGroups.emplace_back(group, row.field);
        // Returned so that further controls can go inside the box, as the descending check box and
        // the sound file edit do.
        return box;
    };
    const auto addPushButton = [&](QWidget* parent, int id, const char* text, const QRect& rect,
                                   void (COptionsDlg::*handler)()) {
        auto* button = AddButton<QPushButton>(parent, id, text, rect);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };

    addCheckBoxes(Box::Top, this);
    QLabel* screenLabel = AddLabel("screenLabel", "Disp&lay on screen:", {178, 20, 58, 8});
    screenList = Add(new QComboBox(this), Id(1116), {238, 18, 101, 12});
    screenList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A label takes no focus itself; its mnemonic, Alt+L here, passes the focus to the buddy.
    screenLabel->setBuddy(screenList);
    QLabel* icon = Add(new QLabel(this), QStringLiteral("icon"), {347, 7, 20, 20});

    QGroupBox* typeBox = AddGroupBox("&Wanted picture extention", {7, 34, 104, 99});
    for (std::size_t i = 0; i < PictureTypeCount; ++i) {
        const PictureType& type = PictureTypes()[i];
        auto* box = AddButton<QCheckBox>(typeBox, type.optionsId, type.optionsLabel, TypeBoxRect(i));
        box->setToolTip(type.SpellingsText());
        // A type whose reader is not built in cannot be chosen; its setting is kept as it is.
        if (!type.Available()) box->setEnabled(false);
        // Listed even when disabled: the box then carries the loaded value from FieldsToControls
        // to ControlsToFields unchanged.
        checkBoxes.emplace_back(box, TypeFieldOf(type));
    }
    addCheckBoxes(Box::Sorting, addRadioGroup(SortGroup));
    addRadioGroup(StatusGroup);
    addRadioGroup(MemoryGroup);

    QGroupBox* soundBox = addRadioGroup(SoundGroup);
    soundFileEdit = Add(new QLineEdit(soundBox), Id(1064), {196, 203, 71, 13});
    // The path is not typed here: it comes from the settings or from OnSelectSoundFile, by way of
    // FieldsToControls.
    soundFileEdit->setReadOnly(true);
    soundFileEdit->setAlignment(Qt::AlignRight);
    addPushButton(soundBox, 1065, "&...", {268, 203, 13, 13}, &COptionsDlg::OnSelectSoundFile);

    QLabel* colourLabel = AddLabel("backgroundLabel", "&Background color:", {299, 142, 69, 8});
    preview = AddLabel("1054", "Text", {299, 151, 59, 15});
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A label does not fill its background by itself, so without this the brush set in
    // UpdatePreview would not show.
    preview->setAutoFillBackground(true);
    colourLabel->setBuddy(
        addPushButton(this, 1055, "Cha&nge back...", {299, 166, 59, 13}, &COptionsDlg::OnChangeBackColor));
    addPushButton(this, 1067, "&Change text...", {299, 179, 59, 14}, &COptionsDlg::OnChangeTextColor);
    auto* fontButton =
        AddButton<WrappingPushButton>(this, 1103, "Change picture          text f&ont", {299, 195, 59, 21});
    // Connected here because addPushButton makes plain QPushButtons only.
    connect(fontButton, &QPushButton::clicked, this, &COptionsDlg::OnChangePictureTextFont);
    addPushButton(this, 1104, "Set outtext place", {299, 218, 59, 14}, &COptionsDlg::OnSetOutTextPlacement);

    addCheckBoxes(Box::Bottom, this);
    // The handlers hang on clicked, not toggled: FieldsToControls calls setChecked, which can emit
    // toggled but not clicked, so a handler can write all controls back without setting off itself
    // or the other one.
    for (const auto& [check, field] : checkBoxes) {
        if (field == &COptionsDlg::ShowLoadOnStart)
            connect(check, &QCheckBox::clicked, this, &COptionsDlg::OnShowLoadOnStart);
        if (field == &COptionsDlg::ShowOpenOnStart)
            connect(check, &QCheckBox::clicked, this, &COptionsDlg::OnShowOpenOnStart);
    }

    secondsEdit = Add(new CNumEdit(this), Id(1084), {306, 246, 15, 12});
    secondsSpin = Add(new CNumSpinCtrl(this), Id(1085), {321, 246, 10, 12});
    secondsSpin->SetArrowKeys(true);
    AddLabel("secondsLabel", "seconds", {333, 247, 35, 8});

    // The cross-fade between pictures, left of the dialog's buttons.
    QLabel* fadeLabel = AddLabel("fadeLabel", "Cross-fa&de", {7, 287, 38, 8});
    fadeEdit = Add(new CNumEdit(this), Id(1120), {46, 285, 22, 12});
    fadeSpin = Add(new CNumSpinCtrl(this), Id(1121), {68, 285, 10, 12});
    fadeSpin->SetArrowKeys(true);
    fadeLabel->setBuddy(fadeEdit);
    AddLabel("fadeUnitLabel", "ms (0: off)", {80, 287, 44, 8});

    // As the default button it is pressed by Enter, unless another push button has the focus.
    addPushButton(this, 1, "OK", {126, 284, 50, 14}, &COptionsDlg::accept)->setDefault(true);
    addPushButton(this, 2, "Cancel", {189, 284, 50, 14}, &COptionsDlg::reject);
    addPushButton(this, 1020, "&About...", {318, 284, 50, 14}, &COptionsDlg::OnAbout);

    // Filled before the fit so that the combo box's size hint counts the screen names.
    // FieldsToControls fills it again for the stored choice.
    FillScreenList();
    FitLayout();
    // Comes after FitLayout because the pixmap takes its side from the label's final size.
    RenderIcon(icon);
}

// Loads the fields only, so it has to run before the dialog is shown. The seconds and the fade
// length become text because their edits hold text.
void COptionsDlg::CopyFrom(const CVantrelSettings& settings) {
    for (const CheckBoxRow& row : CheckBoxes) this->*row.field = settings.*row.setting != 0;
    for (const TypeField& row : TypeFields) this->*row.field = settings.*row.setting != 0;
    for (const RadioGroupRow& row : RadioGroups) this->*row.field = settings.*row.setting;
    SlideSoundFile = settings.SlideSoundFile;
    InactiveMouseSec = QString::number(settings.InactiveMouseSec);
    BkColor = settings.BkColor;
    TextColor = settings.TextColor;
    LfPicText = settings.LfPicText;
    OutTextPlacement = settings.OutTextPlacement;
    TransitionMs = QString::number(settings.TransitionMs);
    ShowScreen = settings.ShowScreen;
}

// Reads the fields, not the controls, so it gives the user's last entries only once accept has
// run. It belongs after an accepted dialog: handlers such as OnChangeBackColor change fields at
// once, and a cancel does not undo that.
void COptionsDlg::CopyTo(CVantrelSettings& settings) const {
    for (const CheckBoxRow& row : CheckBoxes) settings.*row.setting = this->*row.field ? 1 : 0;
    for (const TypeField& row : TypeFields) settings.*row.setting = this->*row.field ? 1 : 0;
    for (const RadioGroupRow& row : RadioGroups) settings.*row.setting = this->*row.field;
    settings.SlideSoundFile = SlideSoundFile;
    settings.InactiveMouseSec = LeadingNumber(InactiveMouseSec);
    settings.BkColor = BkColor;
    settings.TextColor = TextColor;
    settings.LfPicText = LfPicText;
    settings.OutTextPlacement = OutTextPlacement;
    settings.TransitionMs = transition::FadeLength(LeadingNumber(TransitionMs));
    settings.ShowScreen = ShowScreen;
}

// Skips white space, takes one optional sign and reads digits up to the first other character: "
// +7x" gives 7, "-12 s" gives -12. Text without leading digits, the empty one included, gives 0.
std::int32_t COptionsDlg::LeadingNumber(const QString& text) {
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
    // Counted in 64 bits and held at the ends of the 32-bit range, so that no text overflows.
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    // Limit is 2147483648, one past the positive end, because the negative side reaches that far:
    // "-9999999999" stops at -2147483648, while "9999999999" is cut to 2147483647 at the end.
    // Holding the value after each digit keeps the next step below 22 billion, far inside 64 bits.
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = qMin(Limit, value * 10 + (text[at].unicode() - u'0'));
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(qMin(value, Limit - 1));
}

// Overwrites what the user has changed since the last ControlsToFields, so handlers call that one
// first. The colours, the font and the text placement are not touched here.
void COptionsDlg::FieldsToControls() {
    for (const auto& [check, field] : checkBoxes) check->setChecked(this->*field);
    for (const auto& [group, field] : radioGroups) group->SetIndex(this->*field);
    soundFileEdit->setText(SlideSoundFile);
    secondsEdit->setText(InactiveMouseSec);
    fadeEdit->setText(TransitionMs);
    // The list has to be rebuilt before the index is set: clearing it loses the selection, and a
    // chosen screen that is not connected gets its entry only here.
    FillScreenList();
    screenList->setCurrentIndex(ShowScreen);
}

void COptionsDlg::ControlsToFields() {
    for (const auto& [check, field] : checkBoxes) this->*field = check->isChecked();
    for (const auto& [group, field] : radioGroups) this->*field = group->Index();
    SlideSoundFile = soundFileEdit->text();
    InactiveMouseSec = secondsEdit->text();
    TransitionMs = fadeEdit->text();
    // currentIndex is -1 when nothing is selected; that counts as 0, the pointer's screen.
    ShowScreen = std::max(0, screenList->currentIndex());
}

void COptionsDlg::FillScreenList() {
    // Every screen by its number and size; a chosen screen that is not connected now stays listed.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Entry 0 is the pointer's screen, so an entry's index equals its screen number. With two
    // screens connected and ShowScreen 3, count is 3 and the last entry reads "Screen 3 (not
    // connected)".
    const int count = std::max(static_cast<int>(screens.size()), ShowScreen);
    screenList->clear();
    screenList->addItem(QStringLiteral("Where the pointer is"));
    for (int number = 1; number <= count; ++number) {
        const QString name = QStringLiteral("Screen %1").arg(number);
        if (number > screens.size()) {
            screenList->addItem(name + QStringLiteral(" (not connected)"));
            continue;
        }
        // Screen numbers start at 1, the Qt list at 0. The size is in device-independent pixels,
        // so a scaled screen shows smaller numbers than its panel has.
        const QSize size = screens[number - 1]->size();
        screenList->addItem(QStringLiteral("%1: %2 x %3").arg(name).arg(size.width()).arg(size.height()));
    }
}

void COptionsDlg::OnInitDialog() {
    FieldsToControls();
    // Attaching the spin shows 0; a stored value outside 1..99 is refused and leaves that 0.
    secondsSpin->SetBuddy(secondsEdit);
    secondsSpin->SetRange(SecondsMin, SecondsMax);
    secondsSpin->SetDelta(SecondsStep);
    // Set from the field and not from the edit, whose text was replaced when the spin was
    // attached. It follows SetRange because the value is judged against the range.
    secondsSpin->SetPos(static_cast<float>(LeadingNumber(InactiveMouseSec)));
    // Steps of 0.2 s from none to 2 s.
    fadeSpin->SetBuddy(fadeEdit);
    fadeSpin->SetRange(transition::None, transition::MaxMs);
    fadeSpin->SetDelta(transition::MinMs);
    fadeSpin->SetPos(static_cast<float>(LeadingNumber(TransitionMs)));
    // UpdatePreview paints with this brush and not with BkColor, so the two have to change
    // together.
    previewBrush = QBrush(ToQColor(BkColor));
    UpdatePreview();
}

void COptionsDlg::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, as when a minimised window is
    // restored; filling the controls again then would throw away what the user has entered.
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
    // Never kept above other windows (no stay-on-top hint is set); it takes the focus from the
    // window that opened it, which gets it back when the dialog closes.
    activateWindow();
}

void COptionsDlg::UpdatePreview() {
    // Starting from the label's own palette leaves its other colours alone.
    QPalette colours = preview->palette();
    colours.setBrush(QPalette::Window, previewBrush);
    colours.setColor(QPalette::WindowText, ToQColor(TextColor));
    preview->setPalette(colours);
}

void COptionsDlg::OnChangeBackColor() {
    const std::optional<QColor> chosen = platform.prompts.ChooseColor(this, Qt::black);
    // No colour chosen: the field and the preview stay as they were.
    if (!chosen) return;
    BkColor = ToColorRef(*chosen);
    previewBrush = QBrush(ToQColor(BkColor));
    UpdatePreview();
    update();
}

void COptionsDlg::OnChangeTextColor() {
    const std::optional<QColor> chosen = platform.prompts.ChooseColor(this, Qt::black);
    if (!chosen) return;
    TextColor = ToColorRef(*chosen);
    // No brush to renew here, as the preview takes the text colour straight from the field.
    UpdatePreview();
    update();
}

void COptionsDlg::OnChangePictureTextFont() {
    // Only the font is taken; the font dialog offers no colour here.
    const std::optional<QFont> chosen = platform.prompts.ChooseFont(this, LfPicText.ToQFont());
    // Without a choice the old font stays. No control shows it, so there is nothing to refresh.
    if (chosen) LfPicText = LogFont::FromQFont(*chosen);
}

void COptionsDlg::OnSelectSoundFile() {
    FileDialogRequest request;
    request.title = QStringLiteral("Select slide sound file");
    request.filter = QStringLiteral("Sound File (*.wav)");
    request.confirmOverwrite = true;
    const std::optional<QString> path = platform.prompts.GetOpenFileName(this, request);
    if (!path) return;
    // Keep what the user changed in the other controls: read them before writing all back.
    ControlsToFields();
    SlideSoundFile = *path;
    // Picking a file also makes it the slide sound, whichever radio was set before.
    SlideSoundNr = OwnSoundFile;
    FieldsToControls();
}

void COptionsDlg::OnSetOutTextPlacement() {
    CTextPlacementDlg dialog(this);
    dialog.placement = OutTextPlacement;
    platform.prompts.Exec(dialog);
    // A cancelled dialog gives back the placement it was given.
    OutTextPlacement = dialog.placement;
}

void COptionsDlg::OnAbout() {
    CAboutDlg about(platform.desktop, this);
    platform.prompts.Exec(about);
}

// The two start dialogs exclude each other: ticking this one clears the other, while unticking it
// leaves the other as it is. Reading the controls first keeps changes still waiting in them.
void COptionsDlg::OnShowLoadOnStart() {
    ControlsToFields();
    if (ShowLoadOnStart) ShowOpenOnStart = false;
    FieldsToControls();
}

// The mirror of OnShowLoadOnStart. Both boxes can be off, but a click cannot leave both on.
void COptionsDlg::OnShowOpenOnStart() {
    ControlsToFields();
    if (ShowOpenOnStart) ShowLoadOnStart = false;
    FieldsToControls();
}

void COptionsDlg::accept() {
    // The fields are filled before the dialog closes, so that whoever waits for it finds them
    // complete. Cancel goes to reject and skips this step.
    ControlsToFields();
    QDialog::accept();
}

}  // namespace vantrel
