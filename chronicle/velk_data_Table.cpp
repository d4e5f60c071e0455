/*
 * Takes caption commands for one grid and keeps the grid filled from its table. A settings command
 * arms reloadTimer; ReloadLog() then starts a connection attempt and arms updateDataTimer, and
 * updateData() polls until it can ask for a read, whose result reaches showTable(). Models are
 * swapped in showRows(), which keeps `rows` in step with the view. An edit leaves the model as
 * writeRequested, passes through writeCell() and returns to the same model as writeEnded().
 */
#include "velk_data_Table.h"

#include "dataSourceCaption.h"
#include "dbConnection.h"
#include "decodeCaptionString.h"
#include "gridTableModel.h"
#include "tableSnapshot.h"
#include "velk_text.h"

#include <QDebug>
#include <QPointer>
#include <QSqlError>
#include <QStandardItemModel>
#include <QTimer>

velk_data_Table::velk_data_Table(QWidget* parent, const char* name)
    : QTableView(parent)
    , source("velk_data_Table::updateData()")
    , reloadTimer(new QTimer(this))
    , updateDataTimer(new QTimer(this))
{
    setObjectName(QString::fromUtf8(name));
    resetSettings();
    reloadTimer->setSingleShot(true);
    updateDataTimer->setSingleShot(true);
    connect(reloadTimer, &QTimer::timeout, this, &velk_data_Table::ReloadLog);
    connect(updateDataTimer, &QTimer::timeout, this, &velk_data_Table::updateData);
    // Direct, so that the slot runs inside the emit: the copy is in place before the emitter goes
    // on to replace the connection.
    connect(&source.connection(), &dbConnection::connectionAboutToBeReplaced, this, &velk_data_Table::keepPicture,
            Qt::DirectConnection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click beside the cells gives an invalid index, which is passed on as row -1, column
        // -1.
        const QModelIndex index = indexAt(pos);
        requestMenu(index.row(), index.column(), pos);
    });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a row, each column as wide as its texts: a table reads across.
    setWordWrap(false);
}

velk_data_Table::~velk_data_Table()
{
    // The rows go before their connection does (the source's teardown).
    showRows(nullptr);
}

// Schedules no reload itself: the constructor calls it too, and a new control stays unconnected
// until a command arrives.
void velk_data_Table::resetSettings()
{
    source.connection().mainSettings = resetMainSettings();
    tableName.clear();
    readOnly = true;
}

void velk_data_Table::setCaption(QString& command)
{
    const decodeCaptionString caption(command);
    const QByteArray word(caption.command);
    const QString value = velk_fromBytes(caption.value);

    if (word == "return") {
        command = answerQuery(value);
        return;
    }
    // Only the exact text "true" makes the grid read-only; "True" or an empty value makes it
    // editable. The change needs the reload below, since the model is told at construction whether
    // it may be edited.
    if (word == "reset")
        resetSettings();
    else if (word == "ReadOnly")
        readOnly = value == QLatin1String("true");
    else if (!applyDataSourceCaption(caption.command, value, &source.connection().mainSettings, &tableName))
        return;
    applyChanges();
}

// "all" leaves ReadOnly out while it is true, the value a reset gives, so a reset followed by
// these lines restores the same state.
QString velk_data_Table::answerQuery(const QString& key) const
{
    if (key == QLatin1String("all")) {
        QString reply = dataSourceLines(source.connection().mainSettings, tableName);
        if (!readOnly)
            reply += QLatin1String("ReadOnly=false\n");
        return reply;
    }
    // Null means the key is not a data source key; an empty but non-null reply is a real answer
    // and is returned.
    const QString reply = dataSourceAnswer(key, source.connection().mainSettings, tableName);
    if (!reply.isNull())
        return reply;
    if (key == QLatin1String("ReadOnly"))
        return readOnly ? QStringLiteral("ReadOnly=true") : QStringLiteral("ReadOnly=false");
    return QString();
}

void velk_data_Table::dummy() {}

void velk_data_Table::applyChanges()
{
    // Starts the wait over: commands at 0, 4 and 8 ms give one reload, at 18 ms.
    reloadTimer->stop();
    reloadTimer->start(10);
}

void velk_data_Table::ReloadLog()
{
    // Every reload makes the connection again, so that new settings count;
    // rows read before it are not shown.
    source.dropReads();
    source.cycle().startStep();
    updateDataTimer->start(200);
}

// Retry goes round through ReloadLog(), which arms the timer again. GaveUp arms nothing, so the
// grid stays as it is until a reload is asked for again.
void velk_data_Table::updateData()
{
    // Not open yet, or opened with the settings from before the latest
    // change: connect again.
    switch (source.poll(QString())) {
    case tableSource::Retry:
        ReloadLog();
        return;
    case tableSource::GaveUp:
        return;
    case tableSource::Ready:
        break;
    }
    source.read(tableName, tableCondition(), [this](const tableContents& contents) { showTable(contents); });
}

void velk_data_Table::showTable(const tableContents& contents)
{
    if (contents.result == tableContents::NoSuchTable) {
        showRows(nullptr);
        return;
    }
    // A table that cannot be read keeps what the grid shows.
    if (contents.result != tableContents::Read)
        return;
    auto* next = new gridTableModel(contents, !readOnly, this);
    connect(next, &gridTableModel::writeRequested, this, &velk_data_Table::writeCell);
    showRows(next);
    resizeColumnsToContents();
    if (next->rowCount() > 0)
        setCurrentIndex(next->index(0, 0));
    // Set after every successful read, because showRows() turns editing off whenever it shows a
    // copy or nothing.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
}

void velk_data_Table::writeCell(int row, int column, const QVector<QVariant>& before, const QVariant& value)
{
    // A reload may delete this model before the write returns. The guarded pointer is then null
    // and the model is not told, but a failure is still reported.
    QPointer<gridTableModel> model = rows;
    source.writeCell(rows->contents(), before, column, value, [=](const QSqlError& error) {
        if (model)
            model->writeEnded(row, column, !error.isValid());
        if (error.isValid())
            writeFailed(error);
    });
}

// The old model and selection model are fetched before setModel(), which replaces both, and
// deleted after it, when the view no longer uses them. `rows` becomes null for anything but a
// gridTableModel.
void velk_data_Table::showRows(QAbstractItemModel* next)
{
    QAbstractItemModel* previous = model();
    QItemSelectionModel* selection = selectionModel();
    setModel(next);
    // The view makes a selection model for every model and keeps the old one.
    delete selection;
    if (previous && previous != next)
        delete previous;
    rows = qobject_cast<gridTableModel*>(next);
    if (!rows)
        setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// While a copy is already shown `rows` is null, so further connection attempts leave that copy in
// place. The copy is made before showRows() deletes the model it is taken from.
void velk_data_Table::keepPicture()
{
    if (rows)
        showRows(tableSnapshot(*rows, this));
}

void velk_data_Table::writeFailed(const QSqlError& error)
{
    qDebug().noquote() << QLatin1String("velk_data_Table - Can't write to table ") + tableName
            + QLatin1String(", error '") + error.text() + QLatin1Char('\'');
    // A connection that is gone is made again, on the table's settings.
    if (source.connection().queryFailed(error))
        applyChanges();
}

void velk_data_Table::requestMenu(int iRow, int iCol, const QPoint& pos)
{
    qDebug().noquote() << QStringLiteral("Table requested menu");
}

