#pragma once

// A summary of the right pane: a light blue-white gradient with a 256 × 256
// picture and one line of text above it.

#include <QFrame>

class QLabel;

class SummaryPanel : public QFrame {
    Q_OBJECT
public:
    SummaryPanel(const QPixmap& picture, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QLabel* picture() const { return picture_; }

signals:
    void pictureClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* label_;
    QLabel* picture_;
};
