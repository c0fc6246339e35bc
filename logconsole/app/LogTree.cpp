/*
 * A tree that drops right-button presses, so the selection stays in place for the context menu.
 */
#include "LogTree.h"

#include <QMouseEvent>

LogTree::LogTree(QWidget* parent) : QTreeWidget(parent) {}

void LogTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}
