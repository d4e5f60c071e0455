/*
 * Builds the form dialog's widgets on two tabs and lays them out, without connecting any signal;
 * velk_data_form_edit does that on the finished widgets. The constructor makes the tab widget, has
 * makeGeneralTab and makeFieldsTab each return a filled page, adds both and hands the tab widget
 * to layOut as the dialog's only content.
 */
#include "velk_data_form_editBase.h"

#include "dialogParts.h"
#include "pressableListView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

velk_data_form_editBase::velk_data_form_editBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : editDialogFrame(parent, name, "velk_data_form_editBase", modal, flags, tr("Maridel\u2122 Database Form"))
{

    // Both page functions use tabWidget as the parent of their page, so it has to exist before
    // they run.
    tabWidget = named(new QTabWidget(this), "tabWidget");
    tabGeneral = makeGeneralTab();
    tabFields = makeFieldsTab();
    tabWidget->addTab(tabGeneral, tr("General"));
    tabWidget->addTab(tabFields, tr("Field Chooser"));
    layOut({tabWidget}, QSize(600, 420));
}

QWidget* velk_data_form_editBase::makeGeneralTab()
{
    auto* tab = named(new QWidget(tabWidget), "tabGeneral");

    // Sets groupId, which the grid below places; the pointer is null before this call.
    addIdGroup(tab);

    groupMainDb = named(new QGroupBox(tr("Database Connection - Main"), tab), "groupMainDb");
    mainDb = databaseFields(groupMainDb, "", true);

    groupReserveDb = named(new QGroupBox(tr("Database Connection - Reserve"), tab), "groupReserveDb");
    reserveDb = databaseFields(groupReserveDb, "_reserve", true);
    // Disabling the group disables the fields inside it too, so they are shown but take no input.
    groupReserveDb->setEnabled(false);
    groupReserveDb->setToolTip(tr("The database form has no reserve database."));

    groupFilter = named(new QGroupBox(tr("Database FiIter"), tab), "groupFilter");
    dbFilter = named(new QLineEdit(groupFilter), "dbFilter");
    (new QHBoxLayout(groupFilter))->addWidget(dbFilter);

    // The ID and filter groups span both columns, the two connections stand side by side. The
    // empty row 3 takes the spare height and keeps the groups together at the top.
    auto* grid = new QGridLayout(tab);
    grid->addWidget(groupId, 0, 0, 1, 2);
    grid->addWidget(groupMainDb, 1, 0);
    grid->addWidget(groupReserveDb, 1, 1);
    grid->addWidget(groupFilter, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return tab;
}

QWidget* velk_data_form_editBase::makeFieldsTab()
{
    auto* tab = named(new QWidget(tabWidget), "tabFields");

    groupSlaves = named(new QGroupBox(tr("Slave Buttons"), tab), "groupSlaves");
    displayList = named(new pressableListView(groupSlaves), "displayList");
    displayList->setColumnCount(2);
    displayList->setHeaderLabels({tr("Field Name"), tr("Button")});
    displayList->setAllColumnsShowFocus(true);
    displayList->setRootIsDecorated(false);
    // The second column takes whatever width the 200 pixels of the first leave.
    displayList->header()->setStretchLastSection(true);
    displayList->setColumnWidth(0, 200);
    // Cells are edited in place when pressed, and only then.
    displayList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    buttonAdd = named(new QPushButton(tr("Add"), groupSlaves), "buttonAdd");
    buttonDel = named(new QPushButton(tr("Delete"), groupSlaves), "buttonDel");
    buttonGetFields = named(new QPushButton(tr("Get all fields"), groupSlaves), "buttonGetFields");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(buttonAdd);
    buttons->addWidget(buttonDel);
    buttons->addWidget(buttonGetFields);
    // Spare height goes below the buttons, which stay level with the top of the list.
    buttons->addStretch();
    auto* row = new QHBoxLayout(groupSlaves);
    row->addWidget(displayList);
    row->addLayout(buttons);

    (new QVBoxLayout(tab))->addWidget(groupSlaves);
    return tab;
}
