#pragma once
// The rows of a database table grid: the values its database thread read
// (tableContents.h), so the grid never reads the database itself. An edit is
// shown at once and asked to be written (writeRequested); the control writes
// it on its thread and tells the outcome (writeEnded): one the database
// refuses, or cannot take, is taken back, so the grid ends up showing only
// values that are in the table. A row's edits are written one at a time, each
// found by the row as the table holds it once the one before has ended, so an
// edit after a refused one never finds another row. The rows come in the
// order of the table's primary key. GUI thread.

#include "tableContents.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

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

    // The write last asked for by writeRequested for `row` ended; one not
    // written is taken back, and the row's next edit is asked for.
    void writeEnded(int row, int column, bool written);

signals:
    // `before` is the row as the table holds it, which finds it there.
    void writeRequested(int row, int column, const QVector<QVariant>& before, const QVariant& value);

private:
    struct cellEdit {
        int column;
        QVariant value;
    };
    // A row with edits not yet written: the row as the table holds it, and
    // its edits in their order, the first of them being written.
    struct rowEdits {
        QVector<QVariant> held;
        QList<cellEdit> edits;
    };
    void writeFirst(int row);

    tableContents m_contents;
    const bool m_editable;
    QHash<int, rowEdits> m_writing;
};
