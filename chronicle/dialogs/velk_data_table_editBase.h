#pragma once
// The database table control edit dialog's widgets, texts and layout.

#include "databaseFields.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class velk_data_table_editBase : public QDialog
{
    Q_OBJECT

public:
    explicit velk_data_table_editBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                      Qt::WindowFlags flags = {});

    QGroupBox* groupId; // "ID"
    QLineEdit* nameEdit;
    QGroupBox* groupDatabase; // "Database Connection"
    databaseFields mainDb;
    QCheckBox* readOnly;
    QPushButton* button_help;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
};
