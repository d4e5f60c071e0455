/*
 * Builds the single page of the table dialog, its widgets direct children of the dialog and made
 * in the order in which layOut stacks them.
 */
#include "velk_data_table_editBase.h"

#include "dialogParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

velk_data_table_editBase::velk_data_table_editBase(QWidget* parent, const char* name, bool modal,
                                                   Qt::WindowFlags flags)
    : editDialogFrame(parent, name, "velk_data_table_editBase", modal, flags, tr("Maridel\u2122 Database Table "))
{
    addIdGroup(this);

    groupDatabase = named(new QGroupBox(tr("Database Connection"), this), "groupDatabase");
    mainDb = databaseFields(groupDatabase, "", true);

    readOnly = named(new QCheckBox(tr("Read Only"), this), "readOnly");
    // With the final true, spare height goes between the check box and the buttons.
    layOut({groupId, groupDatabase, readOnly}, QSize(400, 330), true);
}
