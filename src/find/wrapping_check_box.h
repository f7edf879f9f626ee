#pragma once

#include <QCheckBox>

namespace vantrel {

// A check box whose text wraps onto further lines inside its rectangle, the indicator centred
// beside it; the whole rectangle takes clicks.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT

public:
    WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace vantrel
