/*
 * Gives the shared list dialog the script browser's title, headings, OK text and start size, which
 * grows if the minimum size hint is larger.
 */
#include "browseScriptsDialogBase.h"

#include <QPushButton>
#include <QTreeWidget>

browseScriptsDialogBase::browseScriptsDialogBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : listPickerDialog(parent, name, "browseScriptsDialogBase", modal, flags)
{
    setWindowTitle(tr("Browse LUA Scripts"));
    listView1->setHeaderLabels({tr("Name"), tr("Path"), tr("description")});
    buttonOk->setText(tr("OK"));
    resize(QSize(760, 688).expandedTo(minimumSizeHint()));
}
