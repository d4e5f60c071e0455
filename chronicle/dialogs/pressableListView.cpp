/*
 * Lets the tree handle a mouse press first, then reports what lies under the point pressed.
 */
#include "pressableListView.h"

#include <QMouseEvent>

void pressableListView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* item = itemAt(at);
    // Beside the rows the column is -1, wherever the press was.
    emit pressed(item, global, item ? columnAt(at.x()) : -1);
}
