#pragma once
// The database table control: one table of an SQL database as a grid. The
// host configures it with caption commands (the main database's settings,
// the table, whether the grid may be edited) and reads them back with
// "return=" queries. Every settings command reloads the grid 10 ms later, so
// a burst of them makes one reload: ReloadLog starts a connection attempt,
// updateData polls it 200 ms later and asks for the table's rows.
//
// The rows. The control's database thread reads them (tableSource.h) and
// hands them back as plain values, which the grid shows. Each reload
// replaces the connection (the worker rebuilds it from the current
// settings); meanwhile the grid shows a read-only copy of what it showed,
// and the new rows once they are read. Edits are written cell by cell on the
// database thread; one the database does not take is taken back and written
// to the debug output.
//
// Threads: the GUI thread never waits for the database; the worker connects
// and the database thread reads and writes on their own.

#include "tableSource.h"
#include "velk_captionTarget.h"

#include <QTableView>
#include <memory>

class QSqlError;
class QTimer;
class gridTableModel;

class velk_data_Table : public QTableView, public velk_captionTarget
{
    Q_OBJECT
    Q_INTERFACES(velk_captionTarget)
    // The settings as a form designer keeps them, one command a line:
    // "return=all" when read; when written, a reset and the lines sent in order.
    Q_PROPERTY(QString settings READ settings WRITE setSettings DESIGNABLE true)

public:
    velk_data_Table(QWidget* parent = nullptr, const char* name = nullptr);
    ~velk_data_Table() override;

    // The settings property: the "return=all" reply, and a reset with its lines sent as commands.
    QString settings() const;
    void setSettings(const QString& lines);

    // Caption commands and queries; a query is answered by rewriting `command`.
    void setCaption(QString& command) override;

    // A read or write asked of the database thread has not come back yet.
    bool waitingForDatabase() const { return source.busy(); }

public slots:
    void dummy();
    void ReloadLog();
    void updateData();
    void applyChanges();
    void requestMenu(int iRow, int iCol, const QPoint& pos);
    // The designer's edit: the settings in the edit dialog; on OK the
    // control is reset, named and takes the dialog's values as commands.
    // `suppressInsertEventFilter` is left as it is.
    void edit(bool* changed, bool* suppressInsertEventFilter);

private:
    void resetSettings();
    QString answerQuery(const QString& key) const;
    void showTable(const tableContents& contents);
    void writeCell(int row, int column, const QVector<QVariant>& before, const QVariant& value);
    // Shows `next` (or nothing) and deletes what was shown before.
    void showRows(QAbstractItemModel* next);
    void keepPicture();
    void writeFailed(const QSqlError& error);

    QString tableName;
    bool readOnly = true;
    tableSource source;
    QTimer* reloadTimer;
    QTimer* updateDataTimer;
    // The table's rows, when the grid shows them rather than their copy
    // (or nothing). The grid's model is owned by the control.
    gridTableModel* rows = nullptr;
};
