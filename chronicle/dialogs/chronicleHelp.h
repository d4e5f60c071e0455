#pragma once
// The help of the log library's edit dialogs: one page per control in the
// library's help, "chronicle" (the log control), "velk_data_table" and
// "velk_data_form".

#include <QString>

class QPushButton;
class QWidget;

// The reference of a page: <designer help>/chronicle.chm::/docs/<page>.html.
QString chronicle_helpReference(const char* page);

// The dialog's help button is enabled exactly when the page exists.
void chronicle_enableHelp(QPushButton* button, const char* page);

// Shows the page in a help viewer of the dialog's window; a debug line names
// the page when it is not there.
void chronicle_showHelp(QWidget* dialog, const char* page);
