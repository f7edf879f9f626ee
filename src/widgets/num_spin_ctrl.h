#pragma once

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vantrel {

class CNumEdit;

// A pair of arrows that steps its buddy CNumEdit up or down. All value operations are forwarded
// to the buddy; with a buddy that is not a CNumEdit they do nothing and the readers give 0.
class CNumSpinCtrl : public QWidget {
    Q_OBJECT

public:
    explicit CNumSpinCtrl(QWidget* parent = nullptr);

    void SetDelta(float d);
    float GetDelta() const;

    // Attaches the buddy, then sets its value to 0.
    void SetBuddy(QWidget* edit);
    QWidget* GetBuddy() const { return buddy; }

    void GetRange(float& min, float& max) const;
    void SetRange(float min, float max);

    float GetPos() const;
    void SetPos(float v);

    // Up and Down in the buddy step the value as the arrows do.
    void SetArrowKeys(bool on);

    // One step of the arrows: +1 up, -1 down. The arrows' own position is kept away from the ends
    // of its range 0..1000, so stepping never stops there; the value is the buddy's.
    void OnDeltaPos(int delta);

    int GetSpinPosition() const { return position; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CNumEdit* NumEdit() const;

    static constexpr int kLower = 0;
    static constexpr int kUpper = 1000;
    static constexpr int kCentre = 500;

    QPointer<QWidget> buddy;
    QToolButton* up;
    QToolButton* down;
    int position = kCentre;
    bool arrowKeys = false;
};

}  // namespace vantrel
