#pragma once
// The database table control: one table of an SQL database as a grid. The
// host configures it with caption commands (the main database's settings,
// the table, whether the grid may be edited) and reads them back with
// "return=" queries. Every settings command reloads the grid 10 ms later, so
// a burst of them makes one reload: ReloadLog starts a connection attempt,
// updateData polls it 200 ms later and shows the table.
//
// The rows. Each reload replaces the connection the rows were read on (the
// worker rebuilds it from the current settings), so the rows' model never
// outlives it: when the worker says the connection is about to go, the grid
// swaps the model for a read-only copy of what it shows, and shows the new
// rows once the new connection is open. Edits are written cell by cell; one
// the database does not take is taken back and written to the debug output.
//
// Threads: all of it runs on the GUI thread; the worker connects on its own.

#include "dbConnectionCycle.h"
#include "velk_captionTarget.h"

#include <QTableView>
#include <memory>

class QSqlDatabase;
class QSqlError;
class QTimer;
class dbConnection;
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
    void loadTable(const QSqlDatabase& database);
    // Shows `next` (or nothing) and deletes what was shown before.
    void showRows(QAbstractItemModel* next);
    void keepPicture();
    void writeFailed(const QSqlError& error);

    QString tableName;
    bool readOnly = true;
    std::unique_ptr<dbConnection> connection;
    dbConnectionCycle cycle;
    QTimer* reloadTimer;
    QTimer* updateDataTimer;
    // The table's rows, when the grid shows them rather than their copy
    // (or nothing). The grid's model is owned by the control.
    gridTableModel* rows = nullptr;
};
