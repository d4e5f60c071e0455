/*
 * Serves a table's rows to a view from memory and queues the edits made to them by row. setData()
 * shows the new value, appends it to the row's queue and, if the row was idle, asks for the write
 * through writeFirst(). Each writeEnded() takes the first edit off the queue, settles what the
 * cell shows and asks for the next one, until the queue is empty and the row's entry is removed.
 */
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
    // value() gives an invalid QVariant for a row or column out of range.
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
    // An edit that changes nothing costs no write.
    if (row.value(index.column()) == value)
        return true;
    const bool idle = !m_writing.contains(index.row());
    rowEdits& pending = m_writing[index.row()];
    // Taken before the new value goes into the row: held has to match the database, since the
    // write finds its row by it.
    if (idle)
        pending.held = row;
    pending.edits.append({index.column(), value});
    row[index.column()] = value;
    emit dataChanged(index, index);
    // With a write already under way, writeEnded() starts this one later.
    if (idle)
        writeFirst(index.row());
    return true;
}

void gridTableModel::writeFirst(int row)
{
    const rowEdits& pending = m_writing[row];
    const cellEdit& edit = pending.edits.first();
    emit writeRequested(row, edit.column, pending.held, edit.value);
}

void gridTableModel::writeEnded(int row, int column, bool written)
{
    const auto found = m_writing.find(row);
    if (found == m_writing.end() || row >= m_contents.rows.size())
        return;
    rowEdits& pending = *found;
    const cellEdit ended = pending.edits.takeFirst();
    if (written) {
        // The next queued edit has to look for the row with this value in it.
        pending.held[column] = ended.value;
    } else {
        // Shown is the last edit of the cell still to come, else what the table holds.
        QVariant shown = pending.held.value(column);
        // Example: the table holds A, and B then C were entered. If B is refused, C stays shown;
        // if C is refused too, the cell returns to A.
        for (const cellEdit& edit : pending.edits)
            if (edit.column == column)
                shown = edit.value;
        m_contents.rows[row][column] = shown;
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell);
    }
    if (pending.edits.isEmpty())
        m_writing.erase(found);
    else
        writeFirst(row);
}
