/*
 * Makes the button row that ends a dialog and wires OK and Cancel to accept() and reject(). Help
 * is left unconnected, for the dialog to attach its own slot.
 */
#include "dialogParts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
QString text(const char* source)
{
    return QCoreApplication::translate("dialogButtons", source);
}
}

dialogButtons addDialogButtons(QDialog* dialog)
{
    dialogButtons b;
    b.help = named(new QPushButton(text("&Help"), dialog), "button_help");
    b.ok = named(new QPushButton(text("&OK"), dialog), "buttonOk");
    b.cancel = named(new QPushButton(text("&Cancel"), dialog), "buttonCancel");
    // The shortcuts come after the texts because setting a button's text replaces its shortcut
    // with the one the text defines.
    b.help->setShortcut(QKeySequence(text("Alt+H")));
    b.ok->setShortcut(QKeySequence(text("Alt+O")));
    b.cancel->setShortcut(QKeySequence(text("Alt+C")));
    b.ok->setAutoDefault(true);
    b.ok->setDefault(true);
    // The row has no parent yet: the caller must add it to the dialog's layout.
    b.row = new QHBoxLayout;
    b.row->addWidget(b.help);
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}
