#pragma once

#include <QLineEdit>
#include <QString>

#include <limits>

namespace vantrel {

// A text field that only ever holds a number inside [minValue, maxValue]. Every edit from the
// keyboard, a paste, a drop or the context menu is checked; an edit that would leave the text
// invalid is undone by showing the previous value again. Values are 32-bit floats, shown with as
// many decimals as have been seen so far.
class CNumEdit : public QLineEdit {
    Q_OBJECT

public:
    // What a text holds, as computed by CheckText.
    enum TextStatus : int {
        kValid = 0,       // a number inside the range
        kOutOfRange = 1,  // a number outside the range, or not comparable (NaN)
        kNotANumber = 2,  // anything else, the empty text included
        kSignOnly = 3,    // just "+" or "-": a number being started
    };

    explicit CNumEdit(QWidget* parent = nullptr);

    // value = GetValue() + steps * delta, held inside the range, then shown.
    void ChangeBy(int steps);

    float GetDelta() const { return delta; }
    void SetDelta(float d) { delta = d; }

    void GetRange(float& min, float& max) const;
    // Leaves the text as it is.
    void SetRange(float min, float max);

    TextStatus CheckText(const QString& text) const;
    TextStatus CheckText() const { return CheckText(this->text()); }

    // Shows v formatted by MakeFormat; false (text unchanged) when v is outside the range.
    bool SetValue(float v);
    // The number in the text when it is valid, otherwise minValue.
    float GetValue() const;

    // The printf format for v: "%.<decimals>f", after raising decimals to the number of
    // characters after the point of v's "%G" text (an exponent part included).
    QString MakeFormat(float v);

    int GetDecimals() const { return decimals; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // CheckText, also giving the number read when there is one.
    TextStatus Classify(const QString& text, float& x) const;
    // Runs one user edit and keeps the text numeric: an edit that leaves an invalid text brings
    // back the value shown before it.
    template <typename Edit>
    void CheckedEdit(Edit&& edit, bool checkUnchanged);

    int decimals = 0;
    float delta = 1.0f;
    float minValue = std::numeric_limits<float>::lowest();
    float maxValue = std::numeric_limits<float>::max();
};

}  // namespace vantrel
