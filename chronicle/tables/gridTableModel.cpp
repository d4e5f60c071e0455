#include "gridTableModel.h"

gridTableModel::gridTableModel(tableContents contents, bool editable, QObject* parent)
    : QAbstractTableModel(parent)
    , m_contents(std::move(contents))
    , m_editable(editable)
{
}

int gridTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_contents.rows.size());
}

int gridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_contents.fields.count();
}

QVariant gridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_contents.rows.value(index.row()).value(index.column());
}

QVariant gridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_contents.fields.count())
        return m_contents.fields.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags gridTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_editable && index.isValid())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool gridTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= m_contents.rows.size())
        return false;
    QVector<QVariant>& row = m_contents.rows[index.row()];
    if (row.value(index.column()) == value)
        return true;
    const QVector<QVariant> before = row;
    row[index.column()] = value;
    emit dataChanged(index, index);
    emit writeRequested(index.row(), index.column(), before, value);
    return true;
}

void gridTableModel::writeEnded(int row, int column, const QVector<QVariant>& before, bool written)
{
    if (written || row >= m_contents.rows.size())
        return;
    m_contents.rows[row][column] = before.value(column);
    // The row as the table holds it finds it again at the next write.
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
}
