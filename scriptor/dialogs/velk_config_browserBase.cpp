/*
 * Adds the instance browser's headings, button text and start size to the shared list dialog and
 * makes OK its default button. velk_config_browser replaces the window title afterwards.
 */
#include "velk_config_browserBase.h"

#include <QPushButton>
#include <QTreeWidget>

velk_config_browserBase::velk_config_browserBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : listPickerDialog(parent, name, "velk_config_browserBase", modal, flags)
{
    setWindowTitle(tr("velk_config_browser"));
    listView1->setHeaderLabels({tr("Instance"), tr("Details")});
    buttonOk->setText(tr("&OK"));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    resize(QSize(519, 291).expandedTo(minimumSizeHint()));
}
