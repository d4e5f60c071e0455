#pragma once
// Lets the log list's entries paint themselves: each cell of a logLbi is
// painted by the entry, at the entry's own height, without the style's
// selection highlight or focus frame. Sizes come from the entry without
// laying its texts out again.

#include <QStyledItemDelegate>

class QTreeWidget;

class logLbiDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit logLbiDelegate(QTreeWidget* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeWidget* m_view;
};
