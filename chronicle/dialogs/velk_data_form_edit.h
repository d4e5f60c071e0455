#pragma once
// The database form control edit dialog: the control's name, its database
// connection, table and filter, and its field bindings, one row per field
// with the panel control that shows it. The control fills the widgets
// before it runs the dialog and turns them into its commands afterwards
// (velk_data_form::edit).
//
// "Get all fields" reads the table's fields from the database named on the
// General tab through a connection worker of the dialog's own: the worker
// connects on its thread, the dialog polls it every 200 ms on the GUI
// thread and reads the fields there once the connection is open. The
// dialog keeps no handle of the connection between polls. Fields already
// listed are not listed again.

#include "velk_data_form_editBase.h"

#include <QPair>
#include <QString>
#include <memory>

class QTimer;
class QTreeWidgetItem;
class dbConnection;

class velk_data_form_edit : public velk_data_form_editBase
{
    Q_OBJECT

public:
    explicit velk_data_form_edit(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                 Qt::WindowFlags flags = {});
    ~velk_data_form_edit() override;

    // A row for a binding of the control: field and control name can both
    // be edited.
    void appendBinding(const QString& field, const QString& control);
    // Every row, top to bottom, as field name and control name.
    QList<QPair<QString, QString>> rows() const;

    // The help page of the form control.
    static const char* helpPage() { return "velk_data_form"; }

public slots:
    void dummy();
    void itemSelected(QTreeWidgetItem* item, const QPoint& pnt, int iCol);
    void delField();
    void addFields();
    void getFields();
    void addField();
    void help();

private:
    QTreeWidgetItem* appendRow(const QString& field, const QString& control, bool fieldEditable);
    bool listsField(const QString& field) const;

    std::unique_ptr<dbConnection> connection;
    QTimer* pollTimer; // a child of the dialog
};
