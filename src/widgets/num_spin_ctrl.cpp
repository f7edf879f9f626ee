/*
 * Steps a number field from two stacked arrow buttons or, once switched on, from the Up and Down
 * keys pressed in the field itself. Both routes meet in OnDeltaPos, which moves a private counter
 * and asks the buddy to change its value. The number, its range and its step size live in the
 * buddy, looked up afresh for each operation, so nothing here has to be kept in step with it.
 */
#include "widgets/num_spin_ctrl.h"

#include "widgets/num_edit.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantrel {
namespace {

QToolButton* MakeArrow(Qt::ArrowType type, const char* name, QWidget* parent) {
    auto* arrow = new QToolButton(parent);
    arrow->setObjectName(QLatin1String(name));
    arrow->setArrowType(type);
    arrow->setAutoRepeat(true);  // holding an arrow keeps stepping
    arrow->setFocusPolicy(Qt::NoFocus);
    // The arrows fill whatever size the dialog gives the control, however small.
    arrow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return arrow;
}

}  // namespace

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent)
    : QWidget(parent), up(MakeArrow(Qt::UpArrow, "up", this)), down(MakeArrow(Qt::DownArrow, "down", this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { OnDeltaPos(1); });
    connect(down, &QToolButton::clicked, this, [this] { OnDeltaPos(-1); });
}

// The QPointer turns null when the buddy is destroyed, and the cast gives null for that as well as
// for a widget of another type, so callers need a single check.
CNumEdit* CNumSpinCtrl::NumEdit() const { return qobject_cast<CNumEdit*>(buddy.data()); }

void CNumSpinCtrl::SetDelta(float d) {
    if (auto* edit = NumEdit()) edit->SetDelta(d);
}

float CNumSpinCtrl::GetDelta() const {
    const auto* edit = NumEdit();
    return edit ? edit->GetDelta() : 0.0f;
}

void CNumSpinCtrl::SetBuddy(QWidget* edit) {
    // Must run before buddy changes, or the old widget would go on sending its events through this
    // filter.
    if (buddy && arrowKeys) buddy->removeEventFilter(this);
    buddy = edit;
    if (buddy && arrowKeys) buddy->installEventFilter(this);
    // The edit refuses 0 when its range excludes it: with 5 to 10 the text stays as it was.
    if (auto* numEdit = NumEdit()) numEdit->SetValue(0.0f);
}

void CNumSpinCtrl::GetRange(float& min, float& max) const {
    if (const auto* edit = NumEdit())
        edit->GetRange(min, max);
    else
        min = max = 0.0f;
}

// A text left outside the new range reads as the new minimum, so the next step starts from there.
void CNumSpinCtrl::SetRange(float min, float max) {
    position = kCentre;
    if (auto* edit = NumEdit()) edit->SetRange(min, max);
}

float CNumSpinCtrl::GetPos() const {
    const auto* edit = NumEdit();
    return edit ? edit->GetValue() : 0.0f;
}

void CNumSpinCtrl::SetPos(float v) {
    position = kCentre;
    if (auto* edit = NumEdit()) edit->SetValue(v);
}

void CNumSpinCtrl::SetArrowKeys(bool on) {
    if (on == arrowKeys) return;
    arrowKeys = on;
    if (!buddy) return;
    if (on)
        buddy->installEventFilter(this);
    else
        buddy->removeEventFilter(this);
}

void CNumSpinCtrl::OnDeltaPos(int delta) {
    // Recentres before an end is reached: at 999 a step up goes to 500 and then 501.
    if (position + delta <= kLower || position + delta >= kUpper) position = kCentre;
    position += delta;
    if (auto* edit = NumEdit()) edit->ChangeBy(delta);
}

bool CNumSpinCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            OnDeltaPos(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key, so the edit's own handler does not see it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantrel
