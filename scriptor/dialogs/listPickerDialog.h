#pragma once
// What the script browser and the instance browser share: a dialog that
// picks one entry of a list, with OK and Cancel below it.

#include <QDialog>

class QPushButton;
class QTreeWidget;

class listPickerDialog : public QDialog
{
    Q_OBJECT

public:
    listPickerDialog(QWidget* parent, const char* name, const char* defaultName, bool modal, Qt::WindowFlags flags);

    QTreeWidget* listView1;
    QPushButton* buttonOk;     // accepts
    QPushButton* buttonCancel; // rejects
};
