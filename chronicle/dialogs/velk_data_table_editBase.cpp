#include "velk_data_table_editBase.h"

#include "dialogParts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

velk_data_table_editBase::velk_data_table_editBase(QWidget* parent, const char* name, bool modal,
                                                   Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "velk_data_table_editBase"));
    setModal(modal);
    setSizeGripEnabled(true);
    setWindowTitle(tr("Maridel\u2122 Database Table "));

    groupId = named(new QGroupBox(tr("ID"), this), "groupId");
    nameEdit = named(new QLineEdit(groupId), "nameEdit");
    (new QHBoxLayout(groupId))->addWidget(nameEdit);

    groupDatabase = named(new QGroupBox(tr("Database Connection"), this), "groupDatabase");
    mainDb = databaseFields(groupDatabase, "", true);

    readOnly = named(new QCheckBox(tr("Read Only"), this), "readOnly");

    const dialogButtons buttons = addDialogButtons(this);
    button_help = buttons.help;
    buttonOk = buttons.ok;
    buttonCancel = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupId);
    layout->addWidget(groupDatabase);
    layout->addWidget(readOnly);
    layout->addStretch();
    layout->addLayout(buttons.row);
    resize(QSize(400, 330).expandedTo(minimumSizeHint()));
}
