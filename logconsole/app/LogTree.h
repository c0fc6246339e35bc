#pragma once

// The store's tree. The context menu acts on the selected node, so a right
// click opens the menu without moving the selection.

#include <QTreeWidget>

class LogTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit LogTree(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
