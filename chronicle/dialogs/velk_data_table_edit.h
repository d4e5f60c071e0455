#pragma once
// The database table control edit dialog: the control's name, its
// database connection, its table and whether the grid may be edited. The
// control fills the widgets before it runs the dialog and turns them into
// its commands afterwards (velk_data_Table::edit).

#include "velk_data_table_editBase.h"

class velk_data_table_edit : public velk_data_table_editBase
{
    Q_OBJECT

public:
    explicit velk_data_table_edit(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                  Qt::WindowFlags flags = {});

    // The help page of the table control.
    static const char* helpPage() { return "velk_data_table"; }

public slots:
    void dummy();
    void help();
};
