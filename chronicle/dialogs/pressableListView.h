#pragma once
// A list of rows in columns whose pressed() signal comes for every press of
// the mouse, on a row or beside the rows (with a null item), with the point
// pressed and the column under it, once the list has handled the press.

#include <QTreeWidget>

class pressableListView : public QTreeWidget
{
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;

signals:
    void pressed(QTreeWidgetItem* item, const QPoint& point, int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
