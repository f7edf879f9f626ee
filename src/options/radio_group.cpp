#include "options/radio_group.h"

#include "platform/dialog_units.h"

#include <QRadioButton>

namespace vantrel {

namespace {
constexpr int FirstPlacementId = 1094;
constexpr int PlacementButtonWidth = 9;
constexpr int PlacementButtonHeight = 8;
}  // namespace

void CRadioGroup::AddRadio(QRadioButton* button) { addButton(button, static_cast<int>(buttons().size())); }

void CRadioGroup::SetIndex(int index) {
    if (QAbstractButton* target = button(index)) {
        target->setChecked(true);
        return;
    }
    // An exclusive group keeps its checked button; only a non-exclusive one lets it go.
    if (QAbstractButton* checked = checkedButton()) {
        setExclusive(false);
        checked->setChecked(false);
        setExclusive(true);
    }
}

void PlaceControl(QWidget* control, const DialogUnits& units, const QRect& templateRect) {
    QRect pixels = units.ToPixels(templateRect.x(), templateRect.y(), templateRect.width(), templateRect.height());
    // Converted as one rectangle of the dialog, so that a control in a group box lands on the very
    // pixel it would have outside one.
    if (QWidget* parent = control->parentWidget(); parent && !parent->isWindow())
        pixels.translate(-parent->mapTo(parent->window(), QPoint(0, 0)));
    control->setGeometry(pixels);
}

CRadioGroup* AddPlacementGrid(QWidget* box, const DialogUnits& units, const std::array<int, 3>& columns,
                              const std::array<int, 3>& rows) {
    auto* group = new CRadioGroup(box);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto* radio = new QRadioButton(box);
            const int position = row * 3 + column;
            radio->setObjectName(QString::number(FirstPlacementId + position));
            static constexpr const char* Names[] = {"top left",    "top centre",    "top right",
                                                    "middle left", "centre",        "middle right",
                                                    "bottom left", "bottom centre", "bottom right"};
            radio->setAccessibleName(QLatin1String(Names[position]));
            PlaceControl(radio, units, QRect(columns[column], rows[row], PlacementButtonWidth, PlacementButtonHeight));
            group->AddRadio(radio);
        }
    }
    return group;
}

}  // namespace vantrel
