/*
 * Shows a fixed-size dialog with a grid of nine radio buttons and hands the chosen position back
 * through `placement`. The constructor only builds the controls; showing the dialog copies
 * `placement` into the grid, and OK copies the checked button back before closing. The field must
 * therefore be set before the dialog is shown, and Cancel leaves it untouched.
 */
#include "options/text_placement_dlg.h"

#include "options/radio_group.h"
#include "platform/dialog_units.h"

#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>

namespace vantrel {

CTextPlacementDlg::CTextPlacementDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Set text placement"));
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(133, 122)));

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("placementBox"));
    PlaceControl(box, units, QRect(7, 7, 119, 87));
    grid = AddPlacementGrid(box, units, {14, 62, 110}, {18, 49, 79});

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    PlaceControl(ok, units, QRect(13, 102, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CTextPlacementDlg::accept);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    PlaceControl(cancel, units, QRect(69, 102, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &CTextPlacementDlg::reject);
}

void CTextPlacementDlg::FieldsToControls() { grid->SetIndex(placement); }

void CTextPlacementDlg::ControlsToFields() { placement = grid->Index(); }

void CTextPlacementDlg::accept() {
    ControlsToFields();
    QDialog::accept();
}

void CTextPlacementDlg::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // reloading then would discard a choice not yet confirmed.
    if (!event->spontaneous()) FieldsToControls();
    QDialog::showEvent(event);
}

}  // namespace vantrel
