#pragma once

// One panel of the status bar: an optional 16 × 16 image and a text.

#include <QWidget>

class QLabel;

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    // -1: no image.
    void setImage(int statusImageIndex);
    int image() const { return image_; }
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* icon_;
    QLabel* text_;
    int image_ = -1;
};
