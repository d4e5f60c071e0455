#pragma once
// The database table control edit dialog's widgets, texts and layout.

#include "databaseFields.h"
#include "editDialogFrame.h"

class QCheckBox;
class QGroupBox;

class velk_data_table_editBase : public editDialogFrame
{
    Q_OBJECT

public:
    explicit velk_data_table_editBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                      Qt::WindowFlags flags = {});

    QGroupBox* groupDatabase; // "Database Connection"
    databaseFields mainDb;
    QCheckBox* readOnly;
};
