#pragma once
// The database form control edit dialog's widgets, texts and layout, on
// its two tabs.

#include "databaseFields.h"
#include "editDialogFrame.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class pressableListView;

class velk_data_form_editBase : public editDialogFrame
{
    Q_OBJECT

public:
    explicit velk_data_form_editBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                     Qt::WindowFlags flags = {});

    QTabWidget* tabWidget;
    QWidget* tabGeneral;
    QWidget* tabFields;

    // General (and the ID group)
    QGroupBox* groupMainDb; // "Database Connection - Main"
    databaseFields mainDb;
    // "Database Connection - Reserve": shown, but the form control has no
    // reserve database.
    QGroupBox* groupReserveDb;
    databaseFields reserveDb;
    QGroupBox* groupFilter; // "Database FiIter", as the facility's designers know it
    QLineEdit* dbFilter;

    // Field Chooser
    QGroupBox* groupSlaves; // "Slave Buttons"
    pressableListView* displayList; // "Field Name", "Button"
    QPushButton* buttonAdd;
    QPushButton* buttonDel;
    QPushButton* buttonGetFields;


private:
    QWidget* makeGeneralTab();
    QWidget* makeFieldsTab();
};
