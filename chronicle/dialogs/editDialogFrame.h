#pragma once
// What the log, table and form edit dialogs all have: their object name (the
// dialog's class name when none is given), modality, size grip and title; the
// "ID" group holding the control's name; and below their content the row of
// buttons (dialogParts.h). The widgets are made in the order the keyboard
// focus goes through them: the ID group where a dialog places it, the buttons
// last.

#include <QDialog>
#include <initializer_list>

class QGroupBox;
class QLineEdit;
class QPushButton;

class editDialogFrame : public QDialog
{
    Q_OBJECT

public:
    QGroupBox* groupId = nullptr; // "ID"
    QLineEdit* nameEdit = nullptr;
    QPushButton* button_help = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;

protected:
    editDialogFrame(QWidget* parent, const char* name, const char* className, bool modal, Qt::WindowFlags flags,
                    const QString& title);

    // groupId and nameEdit, in `parent`.
    void addIdGroup(QWidget* parent);
    // The row of buttons, and the dialog's column: `content` from the top,
    // with `stretch` the room left, then the buttons; at `size`, or the least
    // it needs.
    void layOut(std::initializer_list<QWidget*> content, QSize size, bool stretch = false);
};
