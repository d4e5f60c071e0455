#pragma once
// The rows of a database table grid: the values its database thread read
// (tableContents.h), so the grid never reads the database itself. An edit is
// shown at once and asked to be written (writeRequested); the control writes
// it on its thread and tells the outcome (writeEnded): one the database
// refuses, or cannot take, is taken back, so the grid ends up showing only
// values that are in the table. The rows come in the order of the table's
// primary key. GUI thread.

#include "tableContents.h"

#include <QAbstractTableModel>

class gridTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    gridTableModel(tableContents contents, bool editable, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    const tableContents& contents() const { return m_contents; }

    // The write asked for by writeRequested(row, column, before, ...) ended;
    // one not written puts `before`'s value back.
    void writeEnded(int row, int column, const QVector<QVariant>& before, bool written);

signals:
    // `before` is the row as the table holds it, which finds it there.
    void writeRequested(int row, int column, const QVector<QVariant>& before, const QVariant& value);

private:
    tableContents m_contents;
    const bool m_editable;
};
