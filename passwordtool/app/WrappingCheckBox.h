#pragma once

#include <QCheckBox>

// A check box whose caption wraps over several lines inside its rectangle;
// a click anywhere in the rectangle toggles it.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};
