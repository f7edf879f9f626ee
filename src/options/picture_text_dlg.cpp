/*
 * Modal-style form for a caption's text and its position in a grid of buttons. The caller's values
 * sit in two fields, which are loaded into the controls when the dialog is shown and written back
 * only on OK. They must therefore be set before showing, and Cancel leaves them as they were.
 */
#include "options/picture_text_dlg.h"

#include "options/radio_group.h"
#include "platform/dialog_units.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vantrel {

CPictureTextDlg::CPictureTextDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Picture text"));
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(QSize(270, 149)));

    auto* placementLabel = new QLabel(QStringLiteral("Text &placement:"), this);
    placementLabel->setObjectName(QStringLiteral("placementLabel"));
    PlaceControl(placementLabel, units, QRect(75, 5, 119, 8));

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("placementBox"));
    PlaceControl(box, units, QRect(75, 12, 119, 87));
    grid = AddPlacementGrid(box, units, {82, 130, 178}, {23, 54, 84});
    // Alt+P on the label moves the focus to the first grid button, so the grid must already exist
    // and hold a button.
    placementLabel->setBuddy(grid->buttons().constFirst());

    auto* textLabel = new QLabel(QStringLiteral("&Text:"), this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    PlaceControl(textLabel, units, QRect(7, 101, 60, 8));

    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("1089"));
    PlaceControl(textEdit, units, QRect(7, 111, 256, 13));
    textLabel->setBuddy(textEdit);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    PlaceControl(ok, units, QRect(83, 128, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CPictureTextDlg::accept);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    PlaceControl(cancel, units, QRect(136, 128, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &CPictureTextDlg::reject);
}

void CPictureTextDlg::FieldsToControls() {
    textEdit->setText(text);
    grid->SetIndex(placement);
}

void CPictureTextDlg::ControlsToFields() {
    text = textEdit->text();
    placement = grid->Index();
}

void CPictureTextDlg::accept() {
    // Must precede the base call, which hides the dialog and ends exec(), after which a caller may
    // read the fields.
    ControlsToFields();
    QDialog::accept();
}

void CPictureTextDlg::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // reloading then would discard unsaved edits.
    if (!event->spontaneous()) FieldsToControls();
    QDialog::showEvent(event);
}

}  // namespace vantrel
