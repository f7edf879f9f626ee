#pragma once

#include "base/setting_values.h"
#include "base/text_placement.h"
#include "persistence/color_ref.h"
#include "persistence/log_font.h"
#include "platform/dialog_units.h"

#include <QBrush>
#include <QDialog>
#include <QRect>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vantrel {

class CNumEdit;
class CNumSpinCtrl;
class CRadioGroup;
class CVantrelSettings;
struct Platform;

// "Vantrel - Options": edits almost every setting. The caller copies the settings in (CopyFrom),
// runs the dialog modally and, after OK only, copies them back (CopyTo). The fields are named
// like the settings they edit; the check boxes, radio groups and the two edits are exchanged
// with their fields when the dialog opens and when OK is pressed, the colours, the font and the
// text placement only change through their buttons.
class COptionsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 157;
    static constexpr int OwnSoundFile = slide_sound::OwnFile;  // the unlabelled radio: the sound file

    // The helper dialogs (colours, font, sound file, text placement, about box) run through the
    // platform's prompts.
    explicit COptionsDlg(Platform& platform, QWidget* parent = nullptr);

    bool SeekSubDirs = false;
    bool StretchPics = true;
    bool WantBMP = true;
    bool WantJPG = true;
    bool WantGIF = true;
    bool WantPNG = true;
    bool WantICO = true;
    bool WantTIF = true;
    bool WantWMF = true;
    bool WantEMF = true;
    bool WantExif = true;
    bool WantWEBP = true;
    bool WantSVG = true;
    bool WantHEIC = true;
    bool WantAVIF = true;
    bool WantJXL = true;
    int SortType = 0;  // position in the "Sorting" group
    bool SortDesc = false;
    int ShowFileState = 1;  // position in the "Status display" group
    int LoadPicsToMem = 0;  // position in the "Memory loading mode" group
    int SlideSoundNr = 0;   // position in the "Slide sound effect" group
    QString SlideSoundFile;
    bool ExitQuestion = true;
    bool ShowLoadOnStart = true;
    bool ShowOpenOnStart = false;
    bool ShowLoadingText = true;
    bool UseOptBkgndPaint = true;
    bool HideMouseOnInactive = true;
    QString InactiveMouseSec = QStringLiteral("3");  // idle seconds as the edit's text
    bool AutoRunOnLoad = true;
    bool ExifOrientation = true;
    QString TransitionMs = QStringLiteral("0");  // cross-fade milliseconds as the edit's text
    int ShowScreen = 0;  // the screen list's position: 0 where the pointer is, n the n-th screen
    ColorRef BkColor = 0;
    ColorRef TextColor = 16776960;
    LogFont LfPicText = LogFont::DefaultCaptionFont();
    TextPlacement OutTextPlacement = 0;

    // The settings the dialog edits, in and out. SlideSecInterva, AutoHide, PreviewLoadDir and
    // FindSeekSubDirs are not among them. InactiveMouseSec goes in as decimal text and comes back
    // as the value of the text's leading digits, 0 when there are none; TransitionMs the same way,
    // then brought to 0 (no fade) or 200..2000.
    void CopyFrom(const CVantrelSettings& settings);
    void CopyTo(CVantrelSettings& settings) const;

    // The value of the leading decimal digits of `text` (after white space and a sign), 0 when there
    // are none; held inside the 32-bit range.
    static std::int32_t LeadingNumber(const QString& text);

    void FieldsToControls();
    void ControlsToFields();
    // The screen list: where the pointer is, then each screen (and the chosen one when it is gone).
    void FillScreenList();

    // Runs when the dialog is shown: fields into controls, the seconds field's spin set up for 1 to
    // 99, the colour preview painted.
    void OnInitDialog();

    void OnChangeBackColor();
    void OnChangeTextColor();
    void OnChangePictureTextFont();
    void OnSelectSoundFile();
    void OnSetOutTextPlacement();
    void OnAbout();
    // The two start-up questions exclude each other: checking one clears the other.
    void OnShowLoadOnStart();
    void OnShowOpenOnStart();

    // OK: all controls into the fields.
    void accept() override;

    // The background of the colour preview: BkColor since the dialog opened or the colour changed.
    const QBrush& PreviewBrush() const { return previewBrush; }
    // The units the template is laid out in: the font's, widened where a text would not fit.
    const DialogUnits& Units() const { return units; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    // Records a control with its template rectangle (dialog units of the whole dialog).
    template <typename Widget>
    Widget* Add(Widget* control, const QString& name, const QRect& templateRect);
    template <typename Button>
    Button* AddButton(QWidget* parent, int id, const char* text, const QRect& templateRect);
    QGroupBox* AddGroupBox(const char* title, const QRect& templateRect);
    QLabel* AddLabel(const char* name, const char* text, const QRect& templateRect);
    void ApplyLayout();
    bool TextsFit() const;
    void FitLayout();
    static void RenderIcon(QLabel* icon);
    void UpdatePreview();

    Platform& platform;
    DialogUnits units{1, 1};
    std::vector<std::pair<QWidget*, QRect>> layout;

    std::vector<std::pair<QCheckBox*, bool COptionsDlg::*>> checkBoxes;
    std::vector<std::pair<CRadioGroup*, int COptionsDlg::*>> radioGroups;
    QLineEdit* soundFileEdit = nullptr;
    CNumEdit* secondsEdit = nullptr;
    QComboBox* screenList = nullptr;
    CNumSpinCtrl* secondsSpin = nullptr;
    CNumEdit* fadeEdit = nullptr;
    CNumSpinCtrl* fadeSpin = nullptr;
    QLabel* preview = nullptr;
    QBrush previewBrush;
};

}  // namespace vantrel
