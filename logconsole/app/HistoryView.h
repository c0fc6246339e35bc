#pragma once
// The history tab beside the log viewer: the picture of the selected log's sessions, drawn
// with Qt's painter, scrolled by day rows, with a tip on each bar and a context menu that
// exports the whole picture to a PNG file.

#include "HistoryPicture.h"

#include <QAbstractScrollArea>

#include <memory>

class QAction;
class QMenu;

class HistoryView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit HistoryView(QWidget* parent = nullptr);

    // The log being read: the picture says so until setResult.
    void setLoading(const QString& entry, bool french);
    void setResult(std::shared_ptr<const HistoryResult> result);
    void clear();

    const HistoryPicture& picture() const { return picture_; }
    bool hasResult() const { return result_ != nullptr; }

    // The whole picture as an image, as the PNG export writes it.
    QImage renderImage() const;
    // Asks for a file name through the console's dialog seam and writes the PNG there.
    void exportPng();

    QMenu* contextMenu() const { return menu_; }
    QAction* exportAction() const { return export_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollBar();
    void updateAccessibleText();
    int pictureWidth() const;

    std::shared_ptr<const HistoryResult> result_;
    HistoryPicture picture_;
    QMenu* menu_;
    QAction* export_;
};
