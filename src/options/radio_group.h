#pragma once

#include <QButtonGroup>
#include <QRect>

#include <array>

class QRadioButton;
class QWidget;

namespace vantrel {

class DialogUnits;

// Radio buttons exchanged as one number: the 0-based position of the checked button in the order
// the buttons were added, -1 when none is checked.
class CRadioGroup : public QButtonGroup {
    Q_OBJECT

public:
    explicit CRadioGroup(QObject* parent) : QButtonGroup(parent) {}

    // Adds the next button of the group.
    void AddRadio(QRadioButton* button);

    // Checks the button at `index`; any value outside the group checks none.
    void SetIndex(int index);
    int Index() const { return checkedId(); }
};

// Places a control by its template rectangle, given in dialog units of the whole dialog, also when
// the control sits inside a group box.
void PlaceControl(QWidget* control, const DialogUnits& units, const QRect& templateRect);

// The nine caption positions as a 3 x 3 grid of unlabelled radio buttons (ids 1094-1102, row by
// row) inside `box`; `columns` and `rows` are the buttons' template positions in dialog units.
CRadioGroup* AddPlacementGrid(QWidget* box, const DialogUnits& units, const std::array<int, 3>& columns,
                              const std::array<int, 3>& rows);

}  // namespace vantrel
