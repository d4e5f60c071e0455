/*
 * Adds help to the table dialog: the constructor connects the Help button and passes the page name
 * to the help functions. The fields need no code here.
 */
#include "velk_data_table_edit.h"

#include "chronicleHelp.h"

#include <QPushButton>

velk_data_table_edit::velk_data_table_edit(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : velk_data_table_editBase(parent, name ? name : "velk_data_table_edit", modal, flags)
{
    connect(button_help, &QPushButton::clicked, this, &velk_data_table_edit::help);
    chronicle_enableHelp(button_help, helpPage());
}

void velk_data_table_edit::dummy() {}

void velk_data_table_edit::help()
{
    chronicle_showHelp(this, helpPage());
}
