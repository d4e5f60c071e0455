/*
 * Hands the painting and measuring of a cell to the log entry behind it. Both calls look the index
 * up in the tree first, and items of another type fall back to the styled default.
 */
#include "logLbiDelegate.h"

#include "logLbi.h"

#include <QPainter>
#include <QStyle>
#include <QTreeWidget>

namespace {
logLbi* entryAt(QTreeWidget* view, const QModelIndex& index)
{
    QTreeWidgetItem* item = view->itemFromIndex(index);
    // The cast itself checks nothing, so the type number is compared first; an index without an
    // item also gives null.
    return item && item->type() == logLbi::Type ? static_cast<logLbi*>(item) : nullptr;
}
}

logLbiDelegate::logLbiDelegate(QTreeWidget* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void logLbiDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    logLbi* entry = entryAt(m_view, index);
    if (!entry) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->translate(option.rect.topLeft());
    // paintCell draws from (0, 0), so this clip, set after the translation, is in the cell's own
    // coordinates.
    painter->setClipRect(QRect(0, 0, option.rect.width(), option.rect.height()));
    painter->setFont(option.font);
    const int horizontal = int(option.displayAlignment & Qt::AlignHorizontal_Mask);
    entry->paintCell(painter, option.palette, index.column(), option.rect.width(), horizontal | Qt::AlignTop);
    painter->restore();
}

QSize logLbiDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    logLbi* entry = entryAt(m_view, index);
    if (!entry)
        return QStyledItemDelegate::sizeHint(option, index);
    // The view asks every row's cells for their heights at each layout; the
    // entry knows its height, and its text widths once worked out.
    const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, m_view) + 1;
    // The margin counts for both sides: a text 80 wide with a margin of 3 asks for 86.
    return QSize(entry->textWidth(index.column(), option.font) + 2 * margin, entry->height());
}
