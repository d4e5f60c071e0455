#pragma once
// The rows of a database table grid. An edit is written to the table as soon
// as the cell is left; one the database refuses (or cannot take, its
// connection gone) is taken back, so the grid never shows a value that is
// not in the table, and writeFailed says why. The rows come in the order of
// the table's primary key. GUI thread.

#include <QSqlError>
#include <QSqlTableModel>

class gridTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    gridTableModel(QObject* parent, const QSqlDatabase& database);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void writeFailed(const QSqlError& error);

protected:
    QString orderByClause() const override;
};
