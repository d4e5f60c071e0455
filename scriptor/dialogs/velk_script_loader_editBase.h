/*
 * Declares a form with public widget pointers, so a derived class or any holder of the dialog can
 * fill and read the fields directly. The constructor sets the pointers, and the dialog owns the
 * widgets as their parent, so they stay valid as long as it lives.
 */
#pragma once
// The script control editor's widgets, texts, tab order and layout.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class velk_script_loader_editBase : public QDialog
{
    Q_OBJECT

public:
    explicit velk_script_loader_editBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                         Qt::WindowFlags flags = {});

    // Members are constructed in this order, which also gives the initial tab order that the
    // constructor then changes.
    QLabel* textLabel1_2;
    QLineEdit* id;
    QLabel* textLabel1;
    QLineEdit* scriptPath;
    QPushButton* velk_script_browse;
    QPushButton* open_directory;
    QPushButton* open_visual_studio;
    QLabel* textLabel1_3;
    QLabel* textLabel1_4;
    QLineEdit* instance;
    QPushButton* velk_instance_browse;
    QLabel* textLabel1_4_2;
    QLineEdit* group;
    QLabel* textLabel_stretch;
    QCheckBox* checkBox_scale;
    QLabel* textLabel_stretchFont;
    QCheckBox* checkBox_scaleFont;
    QTableWidget* table1; // "Parameter", "Value"
    QPushButton* button_help_script;
    QPushButton* button_help;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
};
