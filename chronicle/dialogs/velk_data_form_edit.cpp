/*
 * Lets the panel designer edit a form control's field bindings and fill them from a database
 * table. getFields hands the connection settings to the worker, starts it if needed and arms the
 * poll timer; addFields then reads the fields if the connection is open, arms the timer again
 * while the worker still runs, or warns that there is no connection. The "Get all fields" button
 * stays disabled from the request until the fields are read or the attempt has failed.
 */
#include "velk_data_form_edit.h"

#include "chronicleHelp.h"
#include "dbConnection.h"
#include "dbConnectionCycle.h"
#include "pressableListView.h"
#include "sqlTableName.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTimer>

namespace {
// On a row's first column: the field name came from the database and stays.
constexpr int fieldNameFixed = Qt::UserRole;
}

velk_data_form_edit::velk_data_form_edit(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : velk_data_form_editBase(parent, name ? name : "velk_data_form_edit", modal, flags)
    , connection(std::make_unique<dbConnection>(false, QString(), nullptr))
    , pollTimer(new QTimer(this))
{
    // Each poll is armed on its own, by getFields or addFields, so addFields ends the polling
    // simply by returning without a new start.
    pollTimer->setSingleShot(true);
    // The poll is due 200 ms after the press, never before.
    pollTimer->setTimerType(Qt::PreciseTimer);
    connect(buttonAdd, &QPushButton::clicked, this, &velk_data_form_edit::addField);
    connect(buttonDel, &QPushButton::clicked, this, &velk_data_form_edit::delField);
    connect(buttonGetFields, &QPushButton::clicked, this, &velk_data_form_edit::getFields);
    connect(displayList, &pressableListView::pressed, this, &velk_data_form_edit::itemSelected);
    connect(button_help, &QPushButton::clicked, this, &velk_data_form_edit::help);
    connect(pollTimer, &QTimer::timeout, this, &velk_data_form_edit::addFields);
    buttonDel->setEnabled(false);
    chronicle_enableHelp(button_help, helpPage());
}

velk_data_form_edit::~velk_data_form_edit()
{
    // The dialog holds no handle of the connection; the worker closes it.
    tearDownConnection(connection);
}

void velk_data_form_edit::dummy() {}

QTreeWidgetItem* velk_data_form_edit::appendRow(const QString& field, const QString& control, bool fieldEditable)
{
    auto* row = new QTreeWidgetItem(displayList, {field, control});
    // A QTreeWidgetItem is not editable by default, and editItem in itemSelected needs this flag
    // to open an editor.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    row->setData(0, fieldNameFixed, !fieldEditable);
    return row;
}

void velk_data_form_edit::appendBinding(const QString& field, const QString& control)
{
    appendRow(field, control, true);
}

QList<QPair<QString, QString>> velk_data_form_edit::rows() const
{
    QList<QPair<QString, QString>> all;
    for (int i = 0; i < displayList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = displayList->topLevelItem(i);
        all.append({row->text(0), row->text(1)});
    }
    return all;
}

bool velk_data_form_edit::listsField(const QString& field) const
{
    // The comparison is exact, case included: with "ID" listed, a database field "id" still counts
    // as new.
    for (int i = 0; i < displayList->topLevelItemCount(); ++i) {
        if (displayList->topLevelItem(i)->text(0) == field)
            return true;
    }
    return false;
}

void velk_data_form_edit::addField()
{
    QTreeWidgetItem* row = appendRow(QStringLiteral(" - "), QString(), true);
    displayList->setCurrentItem(row);
}

void velk_data_form_edit::delField()
{
    // With nothing selected the list stays as it is. Deleting the item also takes its row out of
    // the list.
    const QList<QTreeWidgetItem*> selected = displayList->selectedItems();
    if (!selected.isEmpty())
        delete selected.first();
}

void velk_data_form_edit::itemSelected(QTreeWidgetItem* item, const QPoint& pnt, int iCol)
{
    Q_UNUSED(pnt);
    if (!item) {
        buttonDel->setEnabled(false);
        return;
    }
    buttonDel->setEnabled(true);
    // On a row read from the database the field name is locked but the control name is not: a
    // press on column 0 returns here, one on column 1 opens an editor.
    if (iCol < 0 || (iCol == 0 && item->data(0, fieldNameFixed).toBool()))
        return;
    displayList->editItem(item, iCol);
}

void velk_data_form_edit::getFields()
{
    qDebug().noquote() << QStringLiteral("Request to get all fields");
    dbConnectionSettings& settings = connection->mainSettings;
    settings.enabled = true;
    mainDb.copyTo(settings);
    // A worker left running by an earlier request is not started again; it gets the settings and
    // the polling resumes.
    if (!connection->isRunning())
        connection->start();
    pollTimer->start(200);
    buttonGetFields->setEnabled(false);
}

void velk_data_form_edit::addFields()
{
    const QSqlDatabase db = connection->openDatabase();
    if (db.isOpen()) {
        const QString name = existingTableName(db, mainDb.table->text());
        if (name.isNull()) {
            qDebug().noquote() << QLatin1String("velk_data_form_edit: the database has no table \"") + mainDb.table->text()
                    + QLatin1Char('"');
        } else {
            const QSqlRecord fields = db.record(name);
            // Rows already there keep their control names: with "id" bound and a table of "id" and
            // "name", only "name" is appended, its control name empty.
            for (int i = 0; i < fields.count(); ++i) {
                if (!listsField(fields.fieldName(i)))
                    appendRow(fields.fieldName(i), QString(), false);
            }
        }
        buttonGetFields->setEnabled(true);
        return;
    }
    if (connection->isRunning()) {
        pollTimer->start(200);
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Database Form"),
                         QStringLiteral("Can't connect to databaseYou will have to add fields manually."));
    buttonGetFields->setEnabled(true);
}

void velk_data_form_edit::help()
{
    chronicle_showHelp(this, helpPage());
}
