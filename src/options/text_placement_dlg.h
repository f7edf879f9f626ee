#pragma once

#include "base/text_placement.h"

#include <QDialog>

namespace vantrel {

class CRadioGroup;

// "Set text placement": where the "Loading..." text goes, one of nine radio buttons. The caller
// sets `placement`, runs the dialog and reads `placement` back; only OK changes it.
class CTextPlacementDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 204;

    explicit CTextPlacementDlg(QWidget* parent = nullptr);

    // A TextPlacement code; -1 (or any value outside 0..8) checks no button.
    TextPlacement placement = -1;

    void FieldsToControls();
    void ControlsToFields();

    // OK: the checked button becomes `placement` (-1 when none is checked).
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CRadioGroup* grid = nullptr;
};

}  // namespace vantrel
