#pragma once

#include "base/text_placement.h"

#include <QDialog>
#include <QString>

class QLineEdit;

namespace vantrel {

class CRadioGroup;

// "Picture text": the caption of one picture and where it is drawn. The caller sets `text` and
// `placement`, runs the dialog and, after OK, reads both back; Cancel leaves them as set.
class CPictureTextDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 203;

    explicit CPictureTextDlg(QWidget* parent = nullptr);

    QString text;
    // A TextPlacement code; -1 (or any value outside 0..8) checks no button.
    TextPlacement placement = -1;

    void FieldsToControls();
    void ControlsToFields();

    // OK: the edit becomes `text`, the checked button `placement` (-1 when none is checked).
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CRadioGroup* grid = nullptr;
    QLineEdit* textEdit = nullptr;
};

}  // namespace vantrel
