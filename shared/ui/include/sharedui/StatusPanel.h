#pragma once

// One panel of a status bar: an optional 16 x 16 image and a text, the text shown as
// written (a user, computer or server name is never markup).

#include <QWidget>

class QLabel;
class QPixmap;

namespace SharedUi {

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    // leftMargin and spacing: each program's own look.
    explicit StatusPanel(QWidget* parent = nullptr, int leftMargin = 4, int spacing = 4);

    // A null pixmap hides the image.
    void setPixmap(const QPixmap& pixmap);
    void setText(const QString& text);
    QString text() const;

    QLabel* imageLabel() const { return image_; }
    QLabel* textLabel() const { return text_; }

private:
    QLabel* image_;
    QLabel* text_;
};

} // namespace SharedUi
