/*
 * Copies a model's headers and its current rows into a standalone item model owned by the given
 * parent. Only the display values are taken, and the items can be selected but not edited. The
 * copy does not follow later changes of the source.
 */
#include "tableSnapshot.h"

#include <QStandardItemModel>

QStandardItemModel* tableSnapshot(const QAbstractItemModel& model, QObject* parent)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    auto* copy = new QStandardItemModel(rows, columns, parent);
    for (int column = 0; column < columns; ++column)
        copy->setHeaderData(column, Qt::Horizontal, model.headerData(column, Qt::Horizontal));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* item = new QStandardItem;
            item->setData(model.data(model.index(row, column)), Qt::DisplayRole);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            copy->setItem(row, column, item);
        }
    }
    return copy;
}
